// Stands in for the local backend in the supervisor's tests. Valid both as an
// ES module (index.mjs) and as CommonJS (index.ts), so it uses dynamic imports.
//
// Environment switches:
//   FAKE_BACKEND_GRANDCHILD=1          starts a long-lived child in its process group
//   FAKE_BACKEND_SESSION_GRANDCHILD=1  and one that makes a session of its own
//   FAKE_BACKEND_TRAP_TERM=1           notes SIGTERM in its output and keeps running
//   FAKE_BACKEND_LISTEN_AFTER_MS=<ms>  waits that long before it listens
//   FAKE_BACKEND_SOCKET_IO=<folder>    listens with the socket.io test backend of the
//                                      project in <folder> (a child process) instead
//                                      of a plain TCP server; its output lines (one per
//                                      command and query received) go to this output
//   FAKE_BACKEND_SCRIPT=<file>         the test backend's script (replies, snapshot)
Promise.all([import('node:net'), import('node:fs'), import('node:child_process')]).then(
  ([net, fs, childProcess]) => {
    const descriptors = {};
    for (const fd of fs.readdirSync('/proc/self/fd')) {
      try {
        descriptors[fd] = fs.readlinkSync(`/proc/self/fd/${fd}`);
      } catch {
        // the directory handle used for the listing is already gone
      }
    }
    const report = {
      pid: process.pid,
      pgid: Number(fs.readFileSync('/proc/self/stat', 'utf8').split(') ')[1].split(' ')[2]),
      cwd: process.cwd(),
      argv: process.argv.slice(1),
      env: {
        PORT: process.env.PORT ?? null,
        CALVORNA_DATA_DIR: process.env.CALVORNA_DATA_DIR ?? null,
        CALVORNA_CLAUDE_EXE: process.env.CALVORNA_CLAUDE_EXE ?? null,
        FAKE_BACKEND_MARK: process.env.FAKE_BACKEND_MARK ?? null,
      },
      descriptors,
    };
    const sleeper = (detached) =>
      childProcess.spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], {
        stdio: 'ignore',
        detached,
      }).pid;
    if (process.env.FAKE_BACKEND_GRANDCHILD === '1') report.grandchild = sleeper(false);
    if (process.env.FAKE_BACKEND_SESSION_GRANDCHILD === '1') report.sessionGrandchild = sleeper(true);
    if (process.env.FAKE_BACKEND_TRAP_TERM === '1') {
      process.on('SIGTERM', () => process.stdout.write('SIGTERM received, still running\n'));
    }
    process.stdout.write(`report ${JSON.stringify(report)}\n`);
    process.stderr.write('stderr reaches the log\n');

    const listen = () => {
      const project = process.env.FAKE_BACKEND_SOCKET_IO;
      if (project) {
        const script = process.env.FAKE_BACKEND_SCRIPT;
        const server = childProcess.spawn(
          process.execPath,
          [
            '--import',
            'tsx',
            'tests/backend/serve.ts',
            '--port',
            process.env.PORT,
            ...(script ? ['--script', script] : []),
          ],
          { cwd: project, stdio: ['ignore', 'pipe', 'inherit'] },
        );
        server.stdout.on('data', (chunk) => {
          process.stdout.write(chunk);
          if (String(chunk).includes('"listening"')) process.stdout.write('listening\n');
        });
        return;
      }
      const server = net.createServer((socket) => socket.end());
      server.listen(Number(process.env.PORT), '127.0.0.1', () => {
        process.stdout.write('listening\n');
      });
    };
    setTimeout(listen, Number(process.env.FAKE_BACKEND_LISTEN_AFTER_MS ?? 0));
  },
);
