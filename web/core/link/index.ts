export * from "./contract";
export { backendUrl, backendUrlFor, simulatorFallbackMs } from "./address";
export { backendCommands, backendQueries, commandAcknowledged, setBackend } from "./current";
export { connectBackend } from "./connect";
export { startSimulatorBackend } from "./simulatorBackend";
