import type { Agent, Floor, Task } from "../records";
import type { BackendEvent, BackendEventType, EventOf } from "../events";
import type { SimClock } from "./clock";
import { TimerSet } from "./clock";
import type { RandomSource } from "./random";
import type { SimulatedPageState } from "./pageState";
import { EventHistory, type HistoryFiling } from "./history";
import { saveSimulatorWorld, type WorldStorage } from "./worldStore";
import type { SimulatorWorld } from "./worlds";

export type EventFields<T extends BackendEventType> = Omit<EventOf<T>, "type" | "ts">;

export interface CoreOptions {
  onEvent: (event: BackendEvent) => void;
  clock: SimClock;
  random: RandomSource;
  newId: () => string;
  storage: WorldStorage | null;
  /** The test world is never written over the user's stored world. */
  persistWorld: boolean;
  page: SimulatedPageState;
  /** Tells the user something (the page's notice). */
  onNotice: (text: string) => void;
}

/** Told once when the browser refuses to keep the simulated world. */
export const worldNotKeptNotice = "No se pueden guardar los cambios del simulador en este navegador.";

/** Why the simulator refuses a command only the real backend can carry out. */
export const needsRealBackend = "El simulador no puede hacerlo: necesita el backend real.";

/** Told once per browser profile: what the simulator keeps and what it does not. */
export const workNotKeptNotice =
  "El simulador guarda los pisos y los agentes, pero no las tareas, el chat ni el dinero: se pierden al cerrarlo.";
export const workNotKeptToldKey = "calvorna.simulador.avisado";

const textField = (record: unknown, name: string): string | null => {
  if (typeof record !== "object" || record === null) return null;
  const value = (record as Record<string, unknown>)[name];
  return typeof value === "string" ? value : null;
};

/**
 * The state one simulator keeps and the operations every part of it shares:
 * the world, tasks, notebooks, event history, timers and the one way out for
 * events. World records are replaced, never changed in place, because the
 * store holds the very objects the events carried.
 */
export class SimulatorCore {
  world: SimulatorWorld = { floors: [], agents: [] };
  /** Known tasks by id, in creation order. */
  readonly tasks = new Map<string, Task>();
  readonly notebooks = new Map<string, string>();
  readonly history = new EventHistory();
  readonly timers: TimerSet;
  running = false;
  /** The user was told that the world is not being kept, and no write has worked since. */
  private toldNotKept = false;

  constructor(private readonly options: CoreOptions) {
    this.timers = new TimerSet(options.clock);
  }

  get page(): SimulatedPageState {
    return this.options.page;
  }

  get random(): RandomSource {
    return this.options.random;
  }

  newId(): string {
    return this.options.newId();
  }

  nowIso(): string {
    return new Date(this.options.clock.now()).toISOString();
  }

  floor(floorId: string): Floor | undefined {
    return this.world.floors.find((floor) => floor.id === floorId);
  }

  activeFloor(floorId: string): Floor | undefined {
    const floor = this.floor(floorId);
    return floor?.status === "active" ? floor : undefined;
  }

  agent(agentId: string): Agent | undefined {
    return this.world.agents.find((agent) => agent.id === agentId);
  }

  putFloor(floor: Floor): void {
    const index = this.world.floors.findIndex((held) => held.id === floor.id);
    if (index < 0) this.world.floors.push(floor);
    else this.world.floors[index] = floor;
  }

  putAgent(agent: Agent): void {
    const index = this.world.agents.findIndex((held) => held.id === agent.id);
    if (index < 0) this.world.agents.push(agent);
    else this.world.agents[index] = agent;
  }

  /** Says once, for good, that tasks, chat and money are not kept; never for the test world. */
  tellWorkNotKept(): void {
    const storage = this.options.storage;
    if (!this.options.persistWorld || !storage) return;
    try {
      if (storage.getItem(workNotKeptToldKey) !== null) return;
      storage.setItem(workNotKeptToldKey, "1");
    } catch {
      return;
    }
    this.options.onNotice(workNotKeptNotice);
  }

  saveWorld(): void {
    if (!this.options.persistWorld) return;
    if (saveSimulatorWorld(this.world, this.options.storage)) {
      this.toldNotKept = false;
    } else if (!this.toldNotKept) {
      this.toldNotKept = true;
      this.options.onNotice(worldNotKeptNotice);
    }
  }

  /** Files the event in the history, then hands it to the receiver; every event leaves through here. */
  emit<T extends BackendEventType>(type: T, fields: EventFields<T>): void {
    const event = { type, ts: this.nowIso(), ...fields } as unknown as EventOf<T>;
    this.history.add(event, this.filing(event));
    this.options.onEvent(event);
  }

  private filing(event: object): HistoryFiling {
    const agentId = textField(event, "agentId");
    const record = event as Record<string, unknown>;
    const floorId =
      textField(event, "floorId") ??
      textField(record.floor, "id") ??
      textField(record.task, "floorId") ??
      (agentId !== null ? (this.agent(agentId)?.floorId ?? null) : null);
    return { agentId, floorId };
  }
}
