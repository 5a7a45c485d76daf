import type { AgentStatus, Task } from "../records";
import type { TimerHandle } from "./clock";
import type { SimulatorCore } from "./core";
import { bookInvoiceChange } from "./bookkeeping";
import { between, chance, pick, type RandomSource } from "./random";
import {
  activityWeights,
  approvalCommands,
  approvalPrefix,
  approvedDetail,
  chatLines,
  deniedDetail,
  handoffDescription,
  handoffDetail,
  handoffTitles,
  interruptedDetail,
  replyLines,
  stateDetailTexts,
  toolLines,
  type Activity,
} from "./scripts";

export type LifeState = "idle" | "working" | "thinking" | "waiting-approval" | "paused" | "error" | "talking";

interface SavedState {
  state: LifeState;
  detail?: string;
}

/** What the simulator remembers of one agent's scripted life. */
export interface AgentLife {
  state: LifeState;
  detail?: string;
  lastActivity?: Activity;
  pendingApproval?: string;
  /** Paused by the user or retired: takes no steps. */
  halted: boolean;
  /** What it was doing before it began talking. */
  saved?: SavedState;
  talkToken?: number;
  stepTimer?: TimerHandle;
  /** Tasks a colleague handed over, and whether the agent has been busy since. */
  handedOver?: { taskIds: string[]; busySince: boolean };
}

const seconds = (random: RandomSource, low: number, high: number) => between(random, low, high) * 1000;

/** Draws the next activity by weight, never the previous one. */
export function chooseActivity(previous: Activity | undefined, random: RandomSource): Activity {
  const candidates = activityWeights.filter(([activity]) => activity !== previous);
  let r = random() * candidates.reduce((sum, [, weight]) => sum + weight, 0);
  for (const [activity, weight] of candidates) {
    r -= weight;
    if (r <= 0) return activity;
  }
  return "idle";
}

/** The scripted life of every agent of one simulator, and the commands that act on it. */
export class AgentLives {
  private readonly lives = new Map<string, AgentLife>();
  private lastTalkToken = 0;

  constructor(private readonly core: SimulatorCore) {}

  /** Starts or takes up an agent's life: idle now, its first step after the delay. */
  begin(agentId: string, delayMs: number): void {
    const life = this.lifeFor(agentId);
    life.state = "idle";
    life.detail = undefined;
    life.halted = false;
    this.scheduleStep(agentId, delayMs);
  }

  /**
   * Stops an agent's steps for good (retired); a pending request stays
   * pending. Its talk is over too, so a reply under way cannot bring back
   * what it was doing before.
   */
  halt(agentId: string): void {
    const life = this.lifeFor(agentId);
    this.core.timers.cancel(life.stepTimer);
    life.stepTimer = undefined;
    life.halted = true;
    life.state = "idle";
    life.detail = undefined;
    life.saved = undefined;
    life.talkToken = undefined;
  }

  pause(agentId: string): void {
    if (!this.isWorking(agentId)) return;
    const life = this.lifeFor(agentId);
    this.core.timers.cancel(life.stepTimer);
    life.stepTimer = undefined;
    life.halted = true;
    life.saved = undefined;
    life.lastActivity = "pause";
    life.state = "paused";
    this.emitPaused(agentId);
  }

  resume(agentId: string): void {
    if (!this.isWorking(agentId)) return;
    const life = this.lifeFor(agentId);
    life.halted = false;
    life.lastActivity = "idle";
    life.state = "idle";
    this.emitResumed(agentId);
    this.scheduleStep(agentId);
  }

  interrupt(agentId: string): void {
    const life = this.lives.get(agentId);
    if (!life || life.halted) return;
    this.core.timers.cancel(life.stepTimer);
    life.stepTimer = undefined;
    life.saved = undefined;
    // A pause its own life chose ends here, so the agent does not stay shown as paused.
    if (life.state === "paused") this.emitResumed(agentId);
    if (life.pendingApproval) {
      const approvalId = life.pendingApproval;
      life.pendingApproval = undefined;
      this.core.emit("agent.approval.resolved", { approvalId, approved: false });
    }
    life.lastActivity = "idle";
    this.setAgentState(agentId, "idle", interruptedDetail);
    this.scheduleStep(agentId);
  }

  resolveApproval(approvalId: string, approved: boolean): void {
    const found = [...this.lives].find(([, life]) => life.pendingApproval === approvalId);
    if (!found) return;
    const [agentId, life] = found;
    life.pendingApproval = undefined;
    this.core.emit("agent.approval.resolved", { approvalId, approved });
    if (life.halted) return;
    life.lastActivity = approved ? "working" : "idle";
    if (approved) this.setAgentState(agentId, "working", approvedDetail);
    else this.setAgentState(agentId, "idle", deniedDetail);
    this.scheduleStep(agentId);
  }

  sendMessage(agentId: string, text: string): void {
    const { core } = this;
    core.emit("agent.message", { agentId, role: "user", text });
    this.runLater(seconds(core.random, 1, 2), () => this.reply(agentId));
  }

  /** At stop: every open request is denied and every life forgotten. */
  end(): void {
    for (const life of this.lives.values()) {
      if (!life.pendingApproval) continue;
      const approvalId = life.pendingApproval;
      life.pendingApproval = undefined;
      this.core.emit("agent.approval.resolved", { approvalId, approved: false });
    }
    this.lives.clear();
  }

  private reply(agentId: string): void {
    const { core } = this;
    const life = this.lifeFor(agentId);
    const state = life.state;
    if (state === "paused" || this.isRetired(agentId)) return;
    core.emit("agent.message", { agentId, role: "agent", text: pick(core.random, replyLines) });
    if (state === "waiting-approval" || state === "error") return;
    if (!life.saved) life.saved = { state, detail: life.detail };
    this.setAgentState(agentId, "talking");
    const token = ++this.lastTalkToken;
    life.talkToken = token;
    this.runLater(3000, () => {
      if (life.talkToken !== token || life.state !== "talking") return;
      const saved = life.saved;
      life.saved = undefined;
      this.setAgentState(agentId, saved?.state ?? "idle", saved?.detail);
    });
  }

  private step(agentId: string): void {
    const { core } = this;
    const life = this.lives.get(agentId);
    if (!core.running || !life || life.halted) return;
    life.saved = undefined;
    if (life.lastActivity === "pause") this.emitResumed(agentId);
    if (life.pendingApproval) {
      const approvalId = life.pendingApproval;
      life.pendingApproval = undefined;
      // Nobody answered in time: the request is granted.
      core.emit("agent.approval.resolved", { approvalId, approved: true });
    }
    const activity = chooseActivity(life.lastActivity, core.random);
    life.lastActivity = activity;
    let delay = seconds(core.random, 6, 12);

    switch (activity) {
      case "idle":
        this.setAgentState(agentId, "idle");
        if (chance(core.random, 0.5)) delay = seconds(core.random, 24, 32);
        break;
      case "working":
        this.setAgentState(agentId, "working", pick(core.random, stateDetailTexts.working));
        this.scheduleToolEvents(agentId, delay);
        break;
      case "thinking":
        this.setAgentState(agentId, "thinking", pick(core.random, stateDetailTexts.thinking));
        break;
      case "approval":
        this.requestApproval(agentId, life);
        delay = seconds(core.random, 10, 14);
        break;
      case "pause":
        life.state = "paused";
        this.emitPaused(agentId);
        delay = 8000;
        break;
      case "error":
        this.setAgentState(agentId, "error", pick(core.random, stateDetailTexts.error));
        delay = 6000;
        break;
      case "handoff":
        if (this.handOff(agentId)) delay = 9000;
        break;
    }

    if (activity !== "pause" && activity !== "approval" && chance(core.random, 0.35)) {
      this.runLater(seconds(core.random, 0.5, 2.5), () => {
        if (life.state === "paused" || life.halted) return;
        core.emit("agent.message", { agentId, role: "agent", text: pick(core.random, chatLines) });
      });
    }
    this.scheduleStep(agentId, delay);
  }

  private scheduleToolEvents(agentId: string, stepDelay: number): void {
    const { core } = this;
    const count = chance(core.random, 0.5) ? 1 : 2;
    for (let n = 0; n < count; n++) {
      this.runLater(between(core.random, 1500, stepDelay - 1000), () => {
        const life = this.lives.get(agentId);
        if (!life || life.state !== "working" || life.halted) return;
        const line = pick(core.random, toolLines);
        core.emit("agent.tool", { agentId, tool: line.tool, summary: line.summary });
      });
    }
  }

  private requestApproval(agentId: string, life: AgentLife): void {
    const { core } = this;
    const command = pick(core.random, approvalCommands);
    const approvalId = core.newId();
    life.pendingApproval = approvalId;
    // The store sets the waiting state from the request itself.
    life.state = "waiting-approval";
    core.emit("agent.approval.requested", {
      agentId,
      approvalId,
      kind: "command",
      description: approvalPrefix + command,
      payload: { command },
    });
  }

  /** Hands a task to a colleague on the same floor; false when there is nobody to hand it to. */
  private handOff(agentId: string): boolean {
    const { core } = this;
    const agent = core.agent(agentId);
    const colleagues = agent
      ? core.world.agents.filter((other) => {
          if (other.id === agentId || other.floorId !== agent.floorId || other.status === "retired") return false;
          const life = this.lives.get(other.id);
          return life !== undefined && !life.halted;
        })
      : [];
    if (!agent || colleagues.length === 0) {
      this.setAgentState(agentId, "idle");
      return false;
    }
    const colleague = pick(core.random, colleagues);
    const title = pick(core.random, handoffTitles);
    this.setAgentState(agentId, "working", handoffDetail(colleague.name));
    const now = core.nowIso();
    const task: Task = {
      id: core.newId(),
      floorId: agent.floorId,
      agentId: colleague.id,
      title,
      description: handoffDescription(agent.name),
      status: "doing",
      createdAt: now,
      updatedAt: now,
    };
    core.tasks.set(task.id, task);
    core.emit("task.created", { task });
    core.emit("agent.handoff", { fromId: agentId, toId: colleague.id, summary: title });
    const taken = this.lifeFor(colleague.id);
    taken.handedOver = { taskIds: [...(taken.handedOver?.taskIds ?? []), task.id], busySince: false };
    return true;
  }

  // A handed-over task is the colleague's next piece of work: once it has been
  // busy and comes back to idle, the work is done, as the agent's own turn is.
  private followHandedOver(agentId: string, life: AgentLife): void {
    const held = life.handedOver;
    if (!held) return;
    if (life.state === "working" || life.state === "thinking") {
      held.busySince = true;
      return;
    }
    if (life.state !== "idle" || !held.busySince) return;
    life.handedOver = undefined;
    for (const taskId of held.taskIds) {
      const before = this.core.tasks.get(taskId);
      if (before?.status !== "doing" || before.agentId !== agentId) continue;
      const task: Task = { ...before, status: "done", updatedAt: this.core.nowIso() };
      this.core.tasks.set(task.id, task);
      this.core.emit("task.updated", { task });
      bookInvoiceChange(this.core, before, task);
    }
  }

  private setAgentState(agentId: string, state: LifeState, detail?: string): void {
    // A retired agent stays as its retirement left it.
    if (this.isRetired(agentId)) return;
    const life = this.lifeFor(agentId);
    life.state = state;
    life.detail = detail;
    this.core.emit("agent.state", detail === undefined ? { agentId, state } : { agentId, state, detail });
    this.followHandedOver(agentId, life);
  }

  private scheduleStep(agentId: string, delayMs?: number): void {
    const life = this.lifeFor(agentId);
    this.core.timers.cancel(life.stepTimer);
    const delay = delayMs ?? seconds(this.core.random, 6, 12);
    life.stepTimer = this.core.timers.after(delay, () => {
      life.stepTimer = undefined;
      this.step(agentId);
    });
  }

  private runLater(delayMs: number, action: () => void): void {
    this.core.timers.after(delayMs, () => {
      if (this.core.running) action();
    });
  }

  // A life that was never begun (an agent retired before the start) takes
  // no steps until it is begun.
  private lifeFor(agentId: string): AgentLife {
    let life = this.lives.get(agentId);
    if (!life) {
      life = { state: "idle", halted: true };
      this.lives.set(agentId, life);
    }
    return life;
  }

  private isRetired(agentId: string): boolean {
    return this.core.agent(agentId)?.status === "retired";
  }

  /** Held by the world and not retired: the only agents the user can pause or resume. */
  private isWorking(agentId: string): boolean {
    const agent = this.core.agent(agentId);
    return agent !== undefined && agent.status !== "retired";
  }

  private emitPaused(agentId: string): void {
    this.markStatus(agentId, "paused");
    this.core.emit("agent.paused", { agentId });
  }

  private emitResumed(agentId: string): void {
    this.markStatus(agentId, "active");
    this.core.emit("agent.resumed", { agentId });
  }

  // The world mirrors what the store shows, so an "agent.updated" sent while
  // an agent is paused does not show it as active.
  private markStatus(agentId: string, status: AgentStatus): void {
    const agent = this.core.agent(agentId);
    if (agent && agent.status !== "retired" && agent.status !== status) this.core.putAgent({ ...agent, status });
  }
}
