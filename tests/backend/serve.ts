// Runs the test backend on a given port, for browser tests and for trying the
// page by hand:
//
//   npx tsx tests/backend/serve.ts --port 4000 [--script script.json]
//
// (A test that starts it as a child process should run
// `node --import tsx tests/backend/serve.ts …`: one process, so its pid is the
// server's and a SIGTERM to it stops the server.)
//
// Every line on standard output is one JSON object: first {"listening": url},
// then one {"command": name, "args": […]} or {"query": name, "argument": …}
// per call received. Stops on SIGINT or SIGTERM.

import { readFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { parseScript } from "./script";
import { TestBackend } from "./testBackend";

function fail(message: string): never {
  process.stderr.write(`serve: ${message}\n`);
  process.exit(2);
}

async function main(): Promise<void> {
  let values: { port?: string; script?: string };
  try {
    ({ values } = parseArgs({ options: { port: { type: "string" }, script: { type: "string" } } }));
  } catch (error) {
    fail((error as Error).message);
  }
  const port = Number(values.port ?? "4000");
  if (!Number.isInteger(port) || port < 1 || port > 65535) fail(`--port must be a port number, not "${values.port}"`);

  let script = {};
  if (values.script !== undefined) {
    try {
      script = parseScript(readFileSync(values.script, "utf8"));
    } catch (error) {
      fail(`${values.script}: ${(error as Error).message}`);
    }
  }

  const print = (line: object) => process.stdout.write(`${JSON.stringify(line)}\n`);
  let backend: TestBackend;
  try {
    backend = await TestBackend.start({
      ...script,
      port,
      onCommand: (call) => print({ command: call.name, args: call.args }),
      onQuery: (call) => print({ query: call.name, argument: call.argument }),
    });
  } catch (error) {
    fail(`cannot listen on 127.0.0.1:${port}: ${(error as Error).message}`);
  }
  print({ listening: backend.url });

  const stop = () => void backend.close().then(() => process.exit(0));
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
}

void main();
