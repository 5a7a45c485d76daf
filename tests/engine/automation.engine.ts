import { afterEach, describe, expect, it } from "vitest";
import { existsSync } from "node:fs";
import { ProgramUnderTest, programWithoutAutomationPath } from "./support/program";

let program: ProgramUnderTest | undefined;
afterEach(async () => {
  await program?.stop();
  program = undefined;
});

describe("driving the program's window", () => {
  it("refuses a WebDriver session when the program was started plainly", async () => {
    program = await ProgramUnderTest.start({ automation: false });
    await expect(program.session()).rejects.toThrow(/SessionNotCreated|Failed to match capabilities/i);
  });

  it("refuses a WebDriver session in the program as run.sh builds it, even with the test switch", async () => {
    expect(existsSync(programWithoutAutomationPath), `${programWithoutAutomationPath} is built by a test build (NIRAL_AUTOMATION=ON)`).toBe(true);
    program = await ProgramUnderTest.start({ automation: true, program: programWithoutAutomationPath });
    await expect(program.session()).rejects.toThrow(/SessionNotCreated|Failed to match capabilities/i);
  });

  it("hands the driver the main window's page when started with the test switch", async () => {
    program = await ProgramUnderTest.start({ automation: true });
    const driver = await program.session();
    expect(await driver.getCurrentUrl()).toBe("niral://localhost/index.html");
    expect(await driver.getTitle()).toBe("NIRAL by Velkop");
    // The bridge is there: this is the shell's own window, not a browser tab.
    expect(await driver.executeScript("return typeof window.niralShell")).toBe("object");
    // The harness's stand-in backend runs: the page waits for the test backend instead of giving up after 1.5 s.
    expect(
      await driver.executeAsyncScript("const done = arguments[0]; window.niralShell.invoke('plugin:backend|status').then(done, (e) => done(String(e)));"),
    ).toEqual({ started: true, running: true });
    await driver.quit();
  });
});
