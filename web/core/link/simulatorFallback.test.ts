// When the page gives up waiting for a backend, with and without a shell
// that started one, measured on a fake clock.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scheduleSimulatorFallback, type ShellBackendProbe, type ShellBackendStatus } from "./simulatorFallback";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

/** A shell whose backend answers `status` until `changes` say otherwise (ms → status). */
function shellSaying(status: ShellBackendStatus | Error, changes: Record<number, ShellBackendStatus> = {}) {
  let now = 0;
  let current = status;
  const asked: number[] = [];
  const probe: ShellBackendProbe = () => {
    asked.push(now);
    return current instanceof Error ? Promise.reject(current) : Promise.resolve(current);
  };
  return {
    probe,
    asked,
    async advanceTo(ms: number) {
      while (now < ms) {
        now += 100;
        const change = Object.keys(changes)
          .map(Number)
          .find((at) => at === now);
        if (change !== undefined) current = changes[change];
        await vi.advanceTimersByTimeAsync(100);
      }
    },
  };
}

const running = { started: true, running: true };

describe("the simulator fallback", () => {
  it.each([
    ["in a browser", null],
    ["when the shell started no backend", { started: false, running: false }],
    ["when the shell cannot say", new Error("Command plugin:backend|status not allowed by ACL")],
  ] as const)("gives up after 1500 ms %s", async (_, answer) => {
    const shell = answer === null ? null : shellSaying(answer);
    const giveUp = vi.fn();
    if (answer instanceof Error) vi.spyOn(console, "warn").mockImplementation(() => {});
    scheduleSimulatorFallback(giveUp, shell?.probe ?? null);

    await vi.advanceTimersByTimeAsync(1499);
    expect(giveUp).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(giveUp).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(giveUp).toHaveBeenCalledTimes(1);
  });

  it("waits for a running backend of the shell's up to 60 s, then gives up once", async () => {
    const shell = shellSaying(running);
    const giveUp = vi.fn();
    scheduleSimulatorFallback(giveUp, shell.probe);

    await shell.advanceTo(59_900);
    expect(giveUp).not.toHaveBeenCalled();
    expect(shell.asked.length).toBeGreaterThan(50);
    await shell.advanceTo(60_000);
    expect(giveUp).toHaveBeenCalledTimes(1);
    const asks = shell.asked.length;
    await shell.advanceTo(70_000);
    expect(shell.asked.length).toBe(asks);
  });

  it("gives up as soon as it sees that the shell's backend has exited", async () => {
    const shell = shellSaying(running, { 5_000: { started: true, running: false } });
    const giveUp = vi.fn();
    scheduleSimulatorFallback(giveUp, shell.probe);

    await shell.advanceTo(4_900);
    expect(giveUp).not.toHaveBeenCalled();
    await shell.advanceTo(6_100);
    expect(giveUp).toHaveBeenCalledTimes(1);
  });

  it("never gives up once cancelled, and stops asking the shell", async () => {
    const shell = shellSaying(running);
    const giveUp = vi.fn();
    const cancel = scheduleSimulatorFallback(giveUp, shell.probe);
    await shell.advanceTo(3_000);
    cancel();
    const asks = shell.asked.length;
    await shell.advanceTo(90_000);
    expect(giveUp).not.toHaveBeenCalled();
    expect(shell.asked.length).toBe(asks);
  });

  it("hands on the shell's notice about its backend, once", async () => {
    const notice = "No se pudo guardar la nota del backend";
    const shell = shellSaying({ ...running, notice }, { 1_000: running });
    const told = vi.fn();
    scheduleSimulatorFallback(vi.fn(), shell.probe, told);

    await shell.advanceTo(5_000);
    expect(told.mock.calls).toEqual([[notice]]);
  });
});
