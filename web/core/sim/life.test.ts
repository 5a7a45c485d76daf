import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendEvent } from "../events";
import type { Task } from "../records";
import { chooseActivity } from "./life";
import { seededRandom } from "./random";
import { activityWeights, toolLines, type Activity } from "./scripts";
import { harness, runUntil, steerableRandom, testStart, twoAgentWorld, type Harness } from "./testing";

beforeEach(() => {
  vi.useFakeTimers({ now: testStart });
});
afterEach(() => {
  vi.useRealTimers();
});

// The draw that makes a first step (no previous activity) choose each
// activity: the draw times 11 walks idle 3, working 3, thinking 2,
// approval 1.2, pause 0.7, error 0.5, handoff 0.6.
const firstPick: Record<Activity, number> = {
  idle: 0.1,
  working: 0.5,
  thinking: 0.65,
  approval: 0.8,
  pause: 0.87,
  error: 0.92,
  handoff: 0.99,
};
const shortest = 0;
const longest = 0.999;
const noChatLine = 0.9;

/** Seconds since the test began, of an event. */
const at = (event: BackendEvent) => (Date.parse(event.ts) - testStart.getTime()) / 1000;

/** The events that concern one agent, as short texts with their time. */
function lifeOf(h: Harness, agentId: string): string[] {
  const approvals = new Set(
    h.all.flatMap((e) => (e.type === "agent.approval.requested" && e.agentId === agentId ? [e.approvalId] : [])),
  );
  return h.events.flatMap((e) => {
    const t = at(e);
    switch (e.type) {
      case "agent.state":
        return e.agentId === agentId ? [`${t} ${e.state}${e.detail ? ` (${e.detail})` : ""}`] : [];
      case "agent.message":
        return e.agentId === agentId ? [`${t} ${e.role}: ${e.text}`] : [];
      case "agent.approval.requested":
        return e.agentId === agentId ? [`${t} asks ${e.description}`] : [];
      case "agent.approval.resolved":
        return approvals.has(e.approvalId) ? [`${t} ${e.approved ? "approved" : "denied"}`] : [];
      case "agent.paused":
      case "agent.resumed":
      case "agent.tool":
        return e.agentId === agentId ? [`${t} ${e.type}`] : [];
      default:
        return [];
    }
  });
}

/** A one-agent building whose first step comes 2 s after the start. */
function oneAgent() {
  const steer = steerableRandom();
  steer.queue(shortest);
  const world = twoAgentWorld();
  world.agents = [world.agents[0]];
  const h = harness({ world, random: steer.random });
  h.sim.start();
  h.clear();
  return { h, steer };
}

/** Steers the first step into a request for "npm install" and runs it. */
function askForApproval(h: Harness, steer: ReturnType<typeof steerableRandom>): string {
  steer.queue(firstPick.approval, shortest, 0 /* npm install */, shortest /* next step in 10 s */);
  vi.advanceTimersByTime(2000);
  expect(steer.pending()).toBe(0);
  return h.of("agent.approval.requested")[0].approvalId;
}

describe("chooseActivity", () => {
  it("never repeats the previous activity and follows the weights of the others", () => {
    const random = seededRandom(2024);
    const draws = 20000;
    for (const previous of [undefined, ...activityWeights.map(([activity]) => activity)]) {
      const candidates = activityWeights.filter(([activity]) => activity !== previous);
      const total = candidates.reduce((sum, [, weight]) => sum + weight, 0);
      const counts = new Map<Activity, number>();
      for (let n = 0; n < draws; n++) {
        const activity = chooseActivity(previous, random);
        counts.set(activity, (counts.get(activity) ?? 0) + 1);
      }
      expect(counts.has(previous as Activity)).toBe(false);
      for (const [activity, weight] of candidates) {
        expect(Math.abs((counts.get(activity) ?? 0) / draws - weight / total), `${activity} after ${previous}`).toBeLessThan(0.015);
      }
    }
  });

  it("takes the first candidate for a draw of 0 and the last for a draw just below 1", () => {
    expect(chooseActivity(undefined, () => 0)).toBe("idle");
    expect(chooseActivity("idle", () => 0)).toBe("working");
    expect(chooseActivity(undefined, () => 0.9999999)).toBe("handoff");
    expect(chooseActivity("handoff", () => 0.9999999)).toBe("error");
  });
});

describe("approvals", () => {
  it("grants a request nobody answered at the next step, which chooses something else", () => {
    const { h, steer } = oneAgent();
    const approvalId = askForApproval(h, steer);
    expect(h.of("agent.approval.requested")[0]).toMatchObject({
      agentId: "a1",
      kind: "command",
      description: "esperando aprobación: npm install",
      payload: { command: "npm install" },
    });
    expect(h.of("agent.state")).toEqual([]);

    vi.advanceTimersByTime(9999);
    expect(h.events).toHaveLength(1);
    vi.advanceTimersByTime(1);
    const [, resolved, next] = h.events;
    expect(resolved).toMatchObject({ type: "agent.approval.resolved", approvalId, approved: true });
    expect(at(resolved)).toBe(12);
    expect(next.type).not.toBe("agent.approval.requested");
    h.sim.stop();
  });

  it.each([
    [false, "2 idle (acción negada)"],
    [true, "2 working (ejecutando lo aprobado)"],
  ])("resolves a request (approved %s) and goes on 6 to 12 s later", (approved, state) => {
    const { h, steer } = oneAgent();
    const approvalId = askForApproval(h, steer);
    h.clear();
    steer.queue(shortest);
    h.sim.resolveApproval(approvalId, approved);
    expect(lifeOf(h, "a1")).toEqual([`2 ${approved ? "approved" : "denied"}`, state]);
    h.sim.resolveApproval(approvalId, !approved);
    expect(h.events).toHaveLength(2);
    vi.advanceTimersByTime(5999);
    expect(h.events).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(h.events.length).toBeGreaterThan(2);
    h.sim.stop();
  });
});

describe("chat", () => {
  it("answers each message 1 to 2 s later and returns to what it did 3 s after the last reply", () => {
    const { h, steer } = oneAgent();
    const approvalId = askForApproval(h, steer);
    steer.queue(longest); // the next step only 12 s later
    h.sim.resolveApproval(approvalId, true);
    h.clear();

    steer.queue(shortest, 0);
    h.sim.sendMessage("a1", "hola");
    vi.advanceTimersByTime(2000);
    steer.queue(shortest, 0.3);
    h.sim.sendMessage("a1", "¿y ahora?");
    vi.advanceTimersByTime(4000);
    expect(lifeOf(h, "a1")).toEqual([
      "2 user: hola",
      "3 agent: Entendido, me pongo con eso.",
      "3 talking",
      "4 user: ¿y ahora?",
      "5 agent: Dale, te aviso cuando termine.",
      "5 talking",
      "8 working (ejecutando lo aprobado)",
    ]);
    h.sim.stop();
  });

  it.each([
    ["waits for approval", "replies without talking"],
    ["has an error", "replies without talking"],
    ["is paused by the user", "does not reply"],
  ])("an agent that %s %s", (situation) => {
    const { h, steer } = oneAgent();
    if (situation === "waits for approval") askForApproval(h, steer);
    if (situation === "has an error") {
      steer.queue(firstPick.error, shortest, 0, noChatLine);
      vi.advanceTimersByTime(2000);
    }
    if (situation === "is paused by the user") h.sim.pauseAgent("a1");
    h.clear();
    const sent = (Date.now() - testStart.getTime()) / 1000;
    steer.queue(shortest, 0);
    h.sim.sendMessage("a1", "¿cómo vas?");
    vi.advanceTimersByTime(3000);
    const replies = situation === "is paused by the user" ? [] : [`${sent + 1} agent: Entendido, me pongo con eso.`];
    expect(lifeOf(h, "a1")).toEqual([`${sent} user: ¿cómo vas?`, ...replies]);
    h.sim.stop();
  });
});

describe("work and tools", () => {
  it("emits tool events only while the agent is still working", () => {
    const { h, steer } = oneAgent();
    // Working for the shortest step (6 s), with two tools: 1.5 s and 4.3 s after the step.
    steer.queue(firstPick.working, shortest, 0, 0.9, shortest, 0.8, noChatLine);
    vi.advanceTimersByTime(2000);
    steer.queue(shortest, 0);
    h.sim.sendMessage("a1", "una pregunta");
    vi.advanceTimersByTime(5500);
    expect(lifeOf(h, "a1")).toEqual([
      "2 working (editando App.tsx)",
      "2 user: una pregunta",
      "3 agent: Entendido, me pongo con eso.",
      "3 talking",
      "6 working (editando App.tsx)",
      "6.3 agent.tool",
    ]);
    const tool = h.of("agent.tool")[0];
    expect(toolLines).toContainEqual({ tool: tool.tool, summary: tool.summary });
    h.sim.stop();
  });

  it("hands a task to a colleague of the floor and steps again 9 s later", () => {
    const steer = steerableRandom();
    steer.queue(shortest, longest, firstPick.handoff, shortest, 0, 0, noChatLine);
    const h = harness({ world: twoAgentWorld(), random: steer.random });
    h.sim.start();
    h.clear();
    vi.advanceTimersByTime(2000);
    expect(steer.pending()).toBe(0);
    expect(h.events.map((e) => e.type)).toEqual(["agent.state", "task.created", "agent.handoff"]);
    expect(lifeOf(h, "a1")).toEqual(["2 working (pasando trabajo a Beto)"]);
    const { task } = h.of("task.created")[0];
    expect(task).toMatchObject({
      floorId: "f1",
      agentId: "a2",
      title: "Revisar el copy de la landing",
      description: "— Te lo pasa Ana.",
      status: "doing",
    });
    expect(task.size).toBeUndefined();
    expect(h.of("agent.handoff")[0]).toMatchObject({ fromId: "a1", toId: "a2", summary: task.title });

    vi.advanceTimersByTime(9000);
    const nextStep = h.events.find((e) => e.type === "agent.state" && e.agentId === "a1" && at(e) > 2);
    expect(nextStep && at(nextStep)).toBe(11);
    h.sim.stop();
  });

  it("finishes a handed-over task once its taker has worked and come back to idle", () => {
    const steer = steerableRandom();
    // Ana hands over at 2 s; Beto's first step comes at 6 s.
    steer.queue(shortest, 0.5, firstPick.handoff, shortest, 0, 0, noChatLine);
    const h = harness({ world: twoAgentWorld(), random: steer.random });
    h.sim.start();
    vi.advanceTimersByTime(2000);
    const { task } = h.of("task.created")[0];
    const taker = () => h.events.filter((e) => e.type === "agent.state" && e.agentId === "a2");
    const finished = () => h.of("task.updated").filter((e) => e.task.id === task.id);
    runUntil(h, (e) => e.type === "agent.state" && e.agentId === "a2" && (e.state === "working" || e.state === "thinking"));
    expect(finished()).toEqual([]);
    const idle = runUntil(h, (e) => e.type === "agent.state" && e.agentId === "a2" && e.state === "idle");
    expect(finished()).toHaveLength(1);
    expect(finished()[0]).toMatchObject({ ts: idle.ts, task: { id: task.id, agentId: "a2", status: "done" } });
    expect(taker().length).toBeGreaterThan(1);
    h.sim.stop();
  });

  it("leaves no handed-over task in progress an hour after its taker went idle", () => {
    const h = harness({ world: twoAgentWorld(), seed: 43 });
    h.sim.start();
    vi.advanceTimersByTime(3 * 60 * 60_000);
    const end = Date.now();
    const status = new Map<string, Task>();
    for (const e of h.all) {
      if (e.type === "task.created" || e.type === "task.updated") status.set(e.task.id, e.task);
    }
    const handed = h.of("agent.handoff").length;
    expect(handed).toBeGreaterThan(10);
    // The last time each agent went idle.
    const lastIdle = new Map<string, number>();
    for (const e of h.all) if (e.type === "agent.state" && e.state === "idle") lastIdle.set(e.agentId, Date.parse(e.ts));
    const stale = [...status.values()].filter(
      (task) =>
        task.status === "doing" &&
        Date.parse(task.createdAt) < (lastIdle.get(task.agentId ?? "") ?? 0) &&
        (lastIdle.get(task.agentId ?? "") ?? end) < end - 60 * 60_000,
    );
    expect(stale).toEqual([]);
    // At most one piece of handed work per agent is under way at any time.
    expect([...status.values()].filter((task) => task.status === "doing").length).toBeLessThanOrEqual(2);
    h.sim.stop();
  });

  it("stays idle instead when every colleague is paused by the user", () => {
    const steer = steerableRandom();
    steer.queue(shortest, longest, firstPick.handoff, shortest, noChatLine);
    const h = harness({ world: twoAgentWorld(), random: steer.random });
    h.sim.start();
    h.sim.pauseAgent("a2");
    h.clear();
    vi.advanceTimersByTime(2000);
    expect(h.events.map((e) => e.type)).toEqual(["agent.state"]);
    expect(lifeOf(h, "a1")).toEqual(["2 idle"]);
    vi.advanceTimersByTime(6000);
    expect(lifeOf(h, "a1").length).toBeGreaterThan(1);
    expect(lifeOf(h, "a1")[1].startsWith("8 ")).toBe(true);
    h.sim.stop();
  });
});

describe("pauses and interruptions", () => {
  it("a step's pause ends by itself 8 s later", () => {
    const { h, steer } = oneAgent();
    steer.queue(firstPick.pause, shortest);
    vi.advanceTimersByTime(9999);
    expect(lifeOf(h, "a1")).toEqual(["2 agent.paused"]);
    vi.advanceTimersByTime(1);
    expect(lifeOf(h, "a1").slice(0, 2)).toEqual(["2 agent.paused", "10 agent.resumed"]);
    expect(lifeOf(h, "a1").length).toBeGreaterThan(2);
    h.sim.stop();
  });

  it("a user's pause lasts until resumed, keeps the request pending, and shows as paused in updates", () => {
    const { h, steer } = oneAgent();
    askForApproval(h, steer);
    h.clear();
    h.sim.pauseAgent("a1");
    vi.advanceTimersByTime(10 * 60_000);
    expect(h.events.map((e) => e.type)).toEqual(["agent.paused"]);

    h.sim.updateAgent("a1", { urgent: true });
    expect(h.of("agent.updated")[0].agent.status).toBe("paused");

    h.clear();
    steer.queue(shortest);
    h.sim.resumeAgent("a1");
    expect(h.events.map((e) => e.type)).toEqual(["agent.resumed"]);
    vi.advanceTimersByTime(6000);
    expect(h.events[1]).toMatchObject({ type: "agent.approval.resolved", approved: true });
    expect(h.events[2]).toBeDefined();
    h.sim.stop();
  });

  it("interrupting during a pause its own life chose ends the pause first", () => {
    const { h, steer } = oneAgent();
    steer.queue(firstPick.pause, shortest);
    vi.advanceTimersByTime(3000);
    expect(lifeOf(h, "a1")).toEqual(["2 agent.paused"]);
    steer.queue(shortest);
    h.sim.interruptAgent("a1");
    expect(lifeOf(h, "a1")).toEqual(["2 agent.paused", "3 agent.resumed", "3 idle (detenido a mano)"]);
    // The next step does not resume the agent a second time.
    h.clear();
    vi.advanceTimersByTime(6000);
    expect(h.of("agent.resumed")).toEqual([]);
    expect(h.of("agent.state").length + h.of("agent.approval.requested").length).toBeGreaterThan(0);
    h.sim.stop();
  });

  it("interrupting denies a pending request and idles; a paused agent is not interrupted", () => {
    const { h, steer } = oneAgent();
    askForApproval(h, steer);
    h.clear();
    steer.queue(shortest);
    h.sim.interruptAgent("a1");
    expect(lifeOf(h, "a1")).toEqual(["2 denied", "2 idle (detenido a mano)"]);
    vi.advanceTimersByTime(5999);
    expect(h.events).toHaveLength(2);

    h.sim.pauseAgent("a1");
    h.clear();
    h.sim.interruptAgent("a1");
    vi.advanceTimersByTime(60_000);
    expect(h.events).toEqual([]);
    h.sim.stop();
  });

  it("a retired agent cannot be paused, resumed or interrupted back to life", () => {
    const { h, steer } = oneAgent();
    const approvalId = askForApproval(h, steer);
    h.sim.retireAgent("a1");
    h.clear();
    h.sim.pauseAgent("a1");
    h.sim.resumeAgent("a1");
    h.sim.interruptAgent("a1");
    vi.advanceTimersByTime(10 * 60_000);
    expect(h.events).toEqual([]);

    h.sim.resolveApproval(approvalId, true);
    expect(h.events.map((e) => e.type)).toEqual(["agent.approval.resolved"]);
    h.sim.stop();
  });
});

describe("retirement", () => {
  it("ends a talk under way: the agent does not go back to its work after its reply", () => {
    const { h, steer } = oneAgent();
    steer.queue(firstPick.working, shortest, 0, 0.9, noChatLine);
    vi.advanceTimersByTime(2000);
    steer.queue(shortest, 0);
    h.sim.sendMessage("a1", "¿cómo vas?");
    vi.advanceTimersByTime(1000);
    expect(lifeOf(h, "a1").at(-1)).toBe("3 talking");
    h.sim.retireAgent("a1");
    h.clear();
    vi.advanceTimersByTime(10 * 60_000);
    expect(h.events).toEqual([]);
    h.sim.stop();
  });

  it("a retired agent answers no message and starts no task, and only hiring brings it back", () => {
    const { h, steer } = oneAgent();
    h.sim.createTask({ floorId: "f1", title: "Logo", description: "", agentId: "a1" });
    const taskId = h.of("task.created")[0].task.id;
    h.sim.releaseAgent("a1");
    const entryId = h.of("roster.updated")[0].entry.id;
    h.clear();

    h.sim.sendMessage("a1", "¿sigues ahí?");
    h.sim.startTask(taskId);
    vi.advanceTimersByTime(10 * 60_000);
    expect(lifeOf(h, "a1")).toEqual(["0 user: ¿sigues ahí?"]);
    expect(h.of("task.updated")).toEqual([]);

    h.clear();
    steer.queue(shortest);
    h.sim.hireAgent(entryId);
    vi.advanceTimersByTime(2000);
    expect(h.of("agent.updated")[0].agent).toMatchObject({ status: "active", state: "idle" });
    expect(h.of("agent.state").length).toBeGreaterThan(0);
    h.sim.stop();
  });
});

describe("stop", () => {
  it("denies every pending request and leaves no timer behind", () => {
    const steer = steerableRandom();
    steer.queue(shortest, 0.5, firstPick.approval, shortest, 0, shortest, firstPick.approval, shortest, 0.5, shortest);
    const h = harness({ world: twoAgentWorld(), random: steer.random });
    h.sim.start();
    vi.advanceTimersByTime(4000);
    const requests = h.of("agent.approval.requested");
    expect(requests.map((e) => [e.agentId, e.description])).toEqual([
      ["a1", "esperando aprobación: npm install"],
      ["a2", "esperando aprobación: borrar dist/"],
    ]);
    h.clear();

    h.sim.stop();
    expect(h.events.map((e) => e.type === "agent.approval.resolved" && [e.approvalId, e.approved])).toEqual(
      requests.map((e) => [e.approvalId, false]),
    );
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(10 * 60_000);
    expect(h.events).toHaveLength(2);
  });
});
