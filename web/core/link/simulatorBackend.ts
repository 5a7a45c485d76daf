import { acceptEvent } from "../eventCheck";
import { createSimulator, type SimulatorOptions } from "../sim";
import type { BackendConnection, CommandOperations, CommandOutcome, ConnectionHandlers } from "./contract";
import { setBackend } from "./current";

/** Whether the page was opened with the switch `perf` (the large test world). */
function perfSwitchPresent(): boolean {
  return new URLSearchParams(globalThis.location?.search ?? "").has("perf");
}

export interface SimulatorConnection extends BackendConnection {
  /** The simulator's own commands, whatever the page's current backend is; each answers at once. */
  readonly commands: CommandOperations<CommandOutcome>;
}

/** Puts a fresh in-page simulator in the backend's place until the handle is closed. */
export function startSimulatorBackend(
  handlers: ConnectionHandlers,
  options: SimulatorOptions = { perf: perfSwitchPresent() },
): SimulatorConnection {
  // Its events are made from stored and typed-in values, so they pass the
  // same check as the backend's before the page takes them.
  const onEvent = (event: unknown) => {
    const checked = acceptEvent(event, "a simulated event");
    if (checked !== null) handlers.onEvent(checked);
  };
  const simulator = createSimulator(onEvent, { onNotice: handlers.onError, ...options });
  // Its opening events reach the page before it answers any command.
  simulator.start();
  setBackend(simulator, simulator.queries);
  handlers.onSource("sim");
  return {
    commands: simulator,
    close() {
      simulator.stop();
      setBackend(null);
    },
  };
}
