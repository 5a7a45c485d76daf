export * from "./contract";
export { backendUrl, backendUrlFor, simulatorFallbackMs } from "./address";
export { backendCommands, backendQueries, setBackend } from "./current";
export { connectBackend } from "./connect";
export { answeredByBackend } from "./fallbacks";
export { startSimulatorBackend } from "./simulatorBackend";
export { isUnreadAnswer } from "./queryTable";
