import type { BackendEvent } from "../events";
import type { CommandOperations, CommandOutcome, QuerySet } from "../link/contract";
import { randomId } from "../ids";
import { realClock, type SimClock } from "./clock";
import { SimulatorCore } from "./core";
import { AgentLives } from "./life";
import { worldCommands, type SimulatorCommands } from "./commands";
import { simulatorQueries } from "./queries";
import { bookOpeningCapital } from "./bookkeeping";
import { pageSimulatedState, type SimulatedPageState } from "./pageState";
import { between, type RandomSource } from "./random";
import { loadSimulatorWorld, pageStorage, type WorldStorage } from "./worldStore";

export interface SimulatorOptions {
  /** Time and timers; the real ones by default. */
  clock?: SimClock;
  /** Every random choice; Math.random by default. */
  random?: RandomSource;
  /** Ids of the records the simulator makes; random UUIDs by default. */
  newId?: () => string;
  /** Where the world is kept; the page's local storage by default. */
  storage?: WorldStorage | null;
  /** The page switch `perf`: run the 36-agent test world, and never store it. */
  perf?: boolean;
  /** Economy, ledger, roles and roster shared by the page's simulators; the page's own by default. */
  pageState?: SimulatedPageState;
  /** Where the simulator tells the user something (the page's notice); nowhere by default. */
  onNotice?: (text: string) => void;
}

/** A backend inside the page: each command's outcome is known as soon as it ran. */
export interface Simulator extends CommandOperations<CommandOutcome> {
  start(): void;
  stop(): void;
  readonly queries: QuerySet;
}

const accepted: CommandOutcome = { kind: "accepted" };
const notDelivered: CommandOutcome = { kind: "notDelivered" };

// A stopped simulator is silent: commands that still reach it change nothing
// and are reported as not delivered; a running one takes every command it
// does not refuse.
function whileRunning(core: SimulatorCore, commands: SimulatorCommands): CommandOperations<CommandOutcome> {
  const guarded = Object.entries(commands).map(([name, run]) => [
    name,
    (...args: unknown[]): CommandOutcome => {
      if (!core.running) return notDelivered;
      return (run as (...args: unknown[]) => CommandOutcome | void)(...args) ?? accepted;
    },
  ]);
  return Object.fromEntries(guarded) as unknown as CommandOperations<CommandOutcome>;
}

/** A backend inside the page: the simulated building, its commands, queries and agents' life. */
export function createSimulator(onEvent: (event: BackendEvent) => void, options: SimulatorOptions = {}): Simulator {
  const perf = options.perf ?? false;
  const storage = options.storage === undefined ? pageStorage() : options.storage;
  const core = new SimulatorCore({
    onEvent,
    clock: options.clock ?? realClock,
    random: options.random ?? Math.random,
    newId: options.newId ?? randomId,
    storage,
    persistWorld: !perf,
    page: options.pageState ?? pageSimulatedState(),
    onNotice: options.onNotice ?? (() => {}),
  });
  const lives = new AgentLives(core);

  function start(): void {
    if (core.running) return;
    core.running = true;
    core.world = loadSimulatorWorld(storage, perf);
    for (const floor of core.world.floors) core.emit("floor.created", { floor });
    core.emit("economy.settings", { settings: core.page.economySettings });
    for (const role of core.page.roles.values()) core.emit("role.updated", { role });
    bookOpeningCapital(core);
    core.tellWorkNotKept();
    for (const agent of core.world.agents) {
      core.emit("agent.created", { agent });
      if (agent.status !== "retired") lives.begin(agent.id, between(core.random, 2, 6) * 1000);
    }
  }

  function stop(): void {
    if (!core.running) return;
    core.running = false;
    core.timers.cancelAll();
    lives.end();
  }

  return {
    ...whileRunning(core, worldCommands(core, lives)),
    start,
    stop,
    queries: simulatorQueries(core),
  };
}
