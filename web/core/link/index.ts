export * from "./contract";
export { backendUrl, backendUrlFor, simulatorFallbackMs } from "./address";
export { backendQueries, outcomeOf, SentCommand, sendCommand, setBackend } from "./current";
export { failedActions, failureSentence } from "./commandPhrases";
export { connectBackend, type SimulatorStart } from "./connect";
export { followSharedSimulator, startSharedSimulator } from "./sharedSimulator";
export { answeredByBackend } from "./fallbacks";
export { startSimulatorBackend } from "./simulatorBackend";
