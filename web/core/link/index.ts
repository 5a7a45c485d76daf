export * from "./contract";
export { backendUrl, backendUrlFor, simulatorFallbackMs } from "./address";
export { backendCommands, backendQueries, commandAcknowledged, setBackend } from "./current";
export { connectBackend } from "./connect";
export { answeredByBackend } from "./fallbacks";
export { startSimulatorBackend } from "./simulatorBackend";
