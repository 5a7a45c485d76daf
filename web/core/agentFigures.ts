// What the agent panel derives from the store for one agent. Pure functions of
// the store's records and the present moment, so the rules are tested without
// drawing anything.
import { agentStateStyles, type StateStyle } from "./floors";
import { dayKey, monthKey } from "./format";
import type { KeyedMap } from "./keyedMap";
import { tasksOfAgent } from "./taskIndex";
import { pendingApprovals } from "./pendingApprovals";
import type { Agent, AgentState, Approval, AuthMode, Economy, Task } from "./records";

const approvalPrefix = "esperando aprobación:";

/** An approval's description without the leading "esperando aprobación:" and the white space after it. */
export function approvalText(description: string): string {
  if (!description.startsWith(approvalPrefix)) return description;
  return description.slice(approvalPrefix.length).replace(/^\s+/, "");
}

/** The agent's oldest pending approval. */
export function pendingApproval(approvals: KeyedMap<Approval>, agentId: string): Approval | undefined {
  return pendingApprovals(approvals).find((approval) => approval.agentId === agentId);
}

/** The first interrupted task of the agent, in store order. */
export function interruptedTask(tasks: KeyedMap<Task>, agentId: string): Task | undefined {
  return tasksOfAgent(tasks, agentId, "interrupted")[0];
}

/** The task the agent is doing, when the store points at one it holds. */
export function currentTask(tasks: Readonly<Record<string, Task>>, agent: Pick<Agent, "currentTaskId">): Task | undefined {
  const id = agent.currentTaskId;
  return id && Object.hasOwn(tasks, id) ? tasks[id] : undefined;
}

/**
 * The agent's invoices less their voids, booked in the present local month.
 * `month` keeps entries until the next snapshot, so after the turn of a month
 * it may still hold the last one's: those are left out.
 */
export function billedThisMonth(economy: Economy | null, agentId: string, now: Date): number {
  if (!economy) return 0;
  const thisMonth = monthKey(now);
  return economy.month
    .filter(
      (entry) =>
        entry.agentId === agentId &&
        (entry.kind === "invoice" || entry.kind === "invoice-void") &&
        monthKey(entry.ts) === thisMonth,
    )
    .reduce((sum, entry) => sum + entry.amount, 0);
}

/** The agent's tasks whose last change made them "done" on today's local date. */
export function tasksDoneToday(tasks: KeyedMap<Task>, agentId: string, now: Date): number {
  const today = dayKey(now);
  const done = tasksOfAgent(tasks, agentId, "done");
  // Asked on every change of the store: counted again only when the list or the day changes.
  const counted = doneCounts.get(done);
  if (counted?.day === today) return counted.count;
  const count = done.filter((task) => dayKey(task.updatedAt) === today).length;
  doneCounts.set(done, { day: today, count });
  return count;
}

const doneCounts = new WeakMap<readonly Task[], { day: string; count: number }>();

export interface CostLabel {
  label: string;
  tooltip?: string;
}

/** Under the plan the cost is what the API would have charged; only Claude agents run on the plan. */
export function costLabel(auth: AuthMode | null, agent: Pick<Agent, "model">): CostLabel {
  if (auth !== "plan") return { label: "Costo" };
  return {
    label: agent.model.provider === "anthropic" ? "Costo (estimado)" : "Costo",
    tooltip: "Equivalente en precio de API; con el plan no se cobra aparte",
  };
}

const busyStates: ReadonlySet<AgentState> = new Set(["thinking", "working", "talking", "waiting-approval"]);

export interface AgentCondition {
  paused: boolean;
  busy: boolean;
  retired: boolean;
}

export function agentCondition(agent: Pick<Agent, "status" | "state">): AgentCondition {
  const paused = agent.status === "paused";
  const retired = agent.status === "retired";
  return { paused, retired, busy: !paused && !retired && busyStates.has(agent.state) };
}

/** A state's label and colour; a state outside the known ones shows as itself in the idle grey. */
export function stateStyle(state: string): StateStyle {
  return Object.hasOwn(agentStateStyles, state)
    ? agentStateStyles[state as AgentState]
    : { label: state, color: agentStateStyles.idle.color };
}
