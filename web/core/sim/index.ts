export { createSimulator, type Simulator, type SimulatorOptions } from "./simulator";
export { realClock, type SimClock } from "./clock";
export { seededRandom, type RandomSource } from "./random";
export { createPageState, type SimulatedPageState } from "./pageState";
export { loadSimulatorWorld, saveSimulatorWorld, worldStorageKey, type WorldStorage } from "./worldStore";
export { firstFreeDesk, floorSlug, perfWorld, seedWorld, type SimulatorWorld } from "./worlds";
