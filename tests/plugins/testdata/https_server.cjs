// A small HTTPS file server for the updater's tests:
//   node https_server.cjs <cert.pem> <key.pem> <folder> [<request log>]
// prints "port <n>" once listening on 127.0.0.1. "/chunked/<file>" sends the
// file without a length; "/paced/<file>" sends it with its length in four
// equal pieces, a moment apart, so a reader sees each one on its own;
// "/redirect-http" points to plain http. With a request log, the path of every
// request is appended to it as one line. It exits when its standard input
// closes, so a killed test leaves no server behind.
const https = require('node:https');
const fs = require('node:fs');
const path = require('node:path');

const [certFile, keyFile, folder, requestLog] = process.argv.slice(2);
const pieceGapMs = 500;
const server = https.createServer(
  { cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) },
  (request, response) => {
    if (requestLog) fs.appendFileSync(requestLog, `${request.url}\n`);
    if (request.url === '/redirect-http') {
      response.writeHead(302, { Location: 'http://127.0.0.1:1/x' });
      response.end();
      return;
    }
    const chunked = request.url.startsWith('/chunked/');
    const paced = request.url.startsWith('/paced/');
    const name = decodeURIComponent(request.url.replace(/^\/(chunked|paced)\//, '/')).slice(1);
    const file = path.join(folder, name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end('not found');
      return;
    }
    const body = fs.readFileSync(file);
    if (chunked) {
      response.writeHead(200);
      for (let i = 0; i < body.length; i += 1000) response.write(body.subarray(i, i + 1000));
      response.end();
    } else if (paced) {
      response.writeHead(200, { 'Content-Length': body.length });
      const piece = Math.ceil(body.length / 4);
      const send = (from) => {
        if (from >= body.length) return response.end();
        response.write(body.subarray(from, from + piece));
        setTimeout(() => send(from + piece), pieceGapMs);
      };
      send(0);
    } else {
      response.writeHead(200, { 'Content-Length': body.length });
      response.end(body);
    }
  },
);
// The test holds the other end of standard input: when it goes, so do we.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
server.listen(0, '127.0.0.1', () => process.stdout.write(`port ${server.address().port}\n`));
