// The built program, started for one test file with a data folder of its
// own, and the engine's WebDriver attached to its main window's page.

import { spawn, type ChildProcess } from "node:child_process";
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, type WebDriver } from "selenium-webdriver";
import { freePort } from "../../backend/testBackend";

export const repoRoot = path.resolve(fileURLToPath(new URL("../../..", import.meta.url)));
export const programPath = path.join(repoRoot, "build", "shell", "niral");
/** The same program built as `run.sh` builds it, without the test switch (built beside it in a test build). */
export const programWithoutAutomationPath = path.join(repoRoot, "build", "shell", "niral_without_automation");
export const outputDir = path.join(repoRoot, "test-output");
/** Debian's webkit2gtk-driver: the engine's own W3C WebDriver. */
export const driverPath = "/usr/bin/WebKitWebDriver";

/** Every wait is bounded, so a broken start fails the test instead of hanging it. */
export const startLimitMs = 60_000;

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function portAnswers(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

/** Waits until `check` holds; fails with `what` after `limitMs` so a test never hangs. */
export async function waitFor<T>(check: () => Promise<T | undefined | null | false>, what: string, limitMs = startLimitMs): Promise<T> {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(50);
  }
}

const stopGraceMs = 10_000;

/**
 * Ends a process started in a group of its own: SIGTERM first (the program
 * then stops the backend it started, as at any exit), the whole group with
 * SIGKILL when it is still there after a grace time.
 */
async function endGroup(child: ChildProcess): Promise<void> {
  const running = () => child.pid !== undefined && child.exitCode === null && child.signalCode === null;
  if (!running()) return;
  const ended = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const signal = (name: NodeJS.Signals) => {
    try {
      process.kill(-child.pid!, name);
    } catch {
      // Gone already.
    }
  };
  signal("SIGTERM");
  await Promise.race([ended, pause(stopGraceMs)]);
  if (running()) {
    signal("SIGKILL");
    await ended;
  }
}

export interface StartOptions {
  /** Starts the program with its test switch, which lets the driver in. */
  automation: boolean;
  /** The executable to start; the test build of the program unless said. */
  program?: string;
}

/** A running program with the driver pointed at it; `driver()` opens the session. */
export class ProgramUnderTest {
  private constructor(
    readonly scratch: string,
    readonly program: ChildProcess,
    readonly driverProcess: ChildProcess,
    readonly driverPort: number,
    private readonly logFile: string,
  ) {}

  /**
   * Starts the program in a process group of its own, with throw-away data
   * and download folders, and the engine's WebDriver aimed at the remote
   * inspector port the engine opens for it.
   *
   * The shell is given a stand-in backend that never listens: it then tells
   * the page that its backend is starting, and the page waits for the port
   * (up to a minute) instead of giving up after 1.5 s. The test backend
   * listens there once the session is up, so the page links to it on a
   * loaded machine as surely as on a quiet one.
   */
  static async start(options: StartOptions): Promise<ProgramUnderTest> {
    const scratch = mkdtempSync(path.join(os.tmpdir(), "niral-engine-"));
    const home = path.join(scratch, "home");
    const serverDir = path.join(scratch, "server");
    mkdirSync(path.join(serverDir, "src"), { recursive: true, mode: 0o700 });
    writeFileSync(path.join(serverDir, "src", "index.ts"), "setInterval(() => undefined, 1 << 30);\n");
    for (const folder of ["home", "data", "config", "cache", "runtime", "home/Descargas"]) {
      mkdirSync(path.join(scratch, folder), { recursive: true, mode: 0o700 });
    }
    writeFileSync(path.join(scratch, "config", "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="$HOME/Descargas"\n`);
    const inspectorPort = await freePort();
    const logFile = path.join(scratch, "program.log");
    const log = openSync(logFile, "a");
    const program = spawn(options.program ?? programPath, options.automation ? ["--automation"] : [], {
      cwd: scratch,
      detached: true,
      stdio: ["ignore", log, log],
      env: {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: path.join(scratch, "data"),
        XDG_CONFIG_HOME: path.join(scratch, "config"),
        XDG_CACHE_HOME: path.join(scratch, "cache"),
        CALVORNA_SERVER_DIR: serverDir,
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
      },
    });
    closeSync(log);
    await waitFor(async () => {
      if (program.exitCode !== null || program.signalCode !== null) {
        throw new Error(`the program ended before it listened for a driver:\n${readFileSync(logFile, "utf8")}`);
      }
      return portAnswers(inspectorPort);
    }, "the engine's remote inspector port");
    const driverPort = await freePort();
    const driverProcess = spawn(driverPath, [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
      detached: true,
      stdio: "ignore",
    });
    await waitFor(() => portAnswers(driverPort), "the WebDriver's port");
    return new ProgramUnderTest(scratch, program, driverProcess, driverPort, logFile);
  }

  /** Opens a WebDriver session on the program's main window (fails when the program refuses one). */
  session(): Promise<WebDriver> {
    return new Builder().usingServer(`http://127.0.0.1:${this.driverPort}`).withCapabilities({ browserName: "niral" }).build();
  }

  /** What the program wrote to its standard output and error. */
  log(): string {
    return existsSync(this.logFile) ? readFileSync(this.logFile, "utf8") : "";
  }

  get downloadsDir(): string {
    return path.join(this.scratch, "home", "Descargas");
  }

  async stop(): Promise<void> {
    await endGroup(this.driverProcess);
    await endGroup(this.program);
    rmSync(this.scratch, { recursive: true, force: true });
  }
}
