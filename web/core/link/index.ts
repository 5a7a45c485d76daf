export * from "./contract";
export { backendUrl, backendUrlFor, simulatorFallbackMs } from "./address";
export { backendCommands, backendQueries, commandAcknowledged, notDeliveredReason, sendCommand, setBackend } from "./current";
export type { CommandOutcome } from "./current";
export { connectBackend, type SimulatorStart } from "./connect";
export { followSharedSimulator, startSharedSimulator } from "./sharedSimulator";
export { answeredByBackend } from "./fallbacks";
export { startSimulatorBackend } from "./simulatorBackend";
