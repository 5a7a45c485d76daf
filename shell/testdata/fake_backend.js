// Stands in for the local backend in the supervisor's tests. Valid both as an
// ES module (index.mjs) and as CommonJS (index.ts), so it uses dynamic imports.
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
    if (process.env.FAKE_BACKEND_GRANDCHILD === '1') {
      const grandchild = childProcess.spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], {
        stdio: 'ignore',
      });
      report.grandchild = grandchild.pid;
    }
    process.stdout.write(`report ${JSON.stringify(report)}\n`);
    process.stderr.write('stderr reaches the log\n');
    const server = net.createServer((socket) => socket.end());
    server.listen(Number(process.env.PORT), '127.0.0.1', () => {
      process.stdout.write('listening\n');
    });
  },
);
