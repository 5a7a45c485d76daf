import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  bedGain,
  bedSources,
  clickSources,
  installRecordingAudio,
  masterGain,
  rounded,
  toneFrequencies,
  type AudioRecord,
  type RecordedContext,
} from "../../tests/support/recordedAudio";
import type { BackendEvent } from "../core/events";
import { event as makeEvent, makeTask } from "../core/testFixtures";
import { createSoundEngine, type SoundEngine, type SoundEventContext } from "./soundEngine";
import type { SoundSettings } from "../bridge/soundSettings";

let audio: AudioRecord;
beforeAll(() => {
  audio = installRecordingAudio();
});

let clock: number;
let input: EventTarget;
let engine: SoundEngine;
beforeEach(() => {
  audio.contexts.length = 0;
  audio.refuseResume = false;
  clock = 10_000;
  input = new EventTarget();
  engine = createSoundEngine({
    createContext: () => new (globalThis as unknown as { AudioContext: new () => AudioContext }).AudioContext(),
    inputTarget: input,
    now: () => clock,
    random: () => 0.5,
  });
});

const on: SoundSettings = { enabled: true, volume: 0.5, ambient: true };
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const anywhere: SoundEventContext = { selectedFloorId: null, agentFloor: () => "f1" };

async function started(settings: SoundSettings = on): Promise<RecordedContext> {
  engine.setSettings(settings);
  input.dispatchEvent(new Event("pointerdown"));
  await settle();
  const context = audio.contexts[0];
  expect(context?.state).toBe("running");
  return context;
}

const tool = (agentId = "a1") => makeEvent({ type: "agent.tool", agentId, tool: "Bash", summary: "npm test" });
const approvalRequested = () =>
  makeEvent({ type: "agent.approval.requested", approvalId: "p1", agentId: "a1", description: "npm test" });
const errorState = () => makeEvent({ type: "agent.state", agentId: "a1", state: "error" });

describe("starting the output", () => {
  it("makes no audio context while sound is off, whatever events arrive", () => {
    engine.setSettings({ ...on, enabled: false });
    engine.onEvent(approvalRequested(), anywhere);
    input.dispatchEvent(new Event("pointerdown"));
    expect(audio.contexts).toHaveLength(0);
  });

  it("waits for an input with sound on, keeps trying while the webview refuses, then starts the bed and stops listening", async () => {
    audio.refuseResume = true;
    engine.setSettings(on);
    await settle();
    expect(audio.contexts).toHaveLength(0);
    input.dispatchEvent(new Event("pointerdown"));
    await settle();
    const [context] = audio.contexts;
    expect(context.resumes).toHaveLength(1);
    expect(bedSources(context)).toHaveLength(0);
    input.dispatchEvent(new Event("keydown"));
    await settle();
    expect(context.resumes).toHaveLength(2);

    audio.refuseResume = false;
    input.dispatchEvent(new Event("pointerdown"));
    await settle();
    expect(context.resumes).toHaveLength(3);
    expect(bedSources(context)).toHaveLength(1);
    input.dispatchEvent(new Event("pointerdown"));
    input.dispatchEvent(new Event("keydown"));
    await settle();
    expect(context.resumes).toHaveLength(3);
    expect(audio.contexts).toHaveLength(1);
  });

  it("builds the graph: master at the volume into the output, effects bus at 0.9 into the master, bed at 0.06 over 2.5 s with its wobble", async () => {
    const context = await started({ ...on, volume: 0.8 });
    const master = masterGain(context);
    expect(master.gain!.value).toBe(0.8);
    const bus = context.nodes.find((n) => n.kind === "gain" && n.outputs.includes(master) && n.gain!.value === 0.9);
    expect(bus).toBeDefined();

    const [source] = bedSources(context);
    expect(source.loopStart).toBe(0.25);
    expect(source.loopEnd).toBe(6);
    expect(source.started!.when).toBe(0);
    expect(source.started!.offset).toBe(2.5);
    const [highPass] = source.outputs;
    const [lowPass] = highPass.outputs;
    expect([highPass.type, highPass.frequency!.value, lowPass.type, lowPass.frequency!.value, lowPass.Q!.value]).toEqual([
      "highpass",
      60,
      "lowpass",
      380,
      0.5,
    ]);
    const gain = bedGain(source);
    expect(gain.outputs).toEqual([master]);
    expect(gain.gain!.calls).toEqual([
      ["set", 0, 0],
      ["linear", 0.06, 2.5],
    ]);
    const wobble = context.nodes.find((n) => n.kind === "oscillator" && n.frequency!.value === 0.07)!;
    expect(wobble.outputs[0].gain!.value).toBe(0.02);
    expect(wobble.outputs[0].outputs[0]).toBe(gain.gain);
  });
});

describe("settings while running", () => {
  it("ramps the master, fades and stops the bed, and keeps the context alive", async () => {
    const context = await started();
    const master = masterGain(context);
    const [firstBed] = bedSources(context);
    context.currentTime = 10;

    engine.setSettings({ ...on, volume: 0.3 });
    expect(master.gain!.calls.slice(-2)).toEqual([
      ["cancel", 10],
      ["target", 0.3, 10, 0.05],
    ]);

    engine.setSettings({ ...on, volume: 0.3, ambient: false });
    const fade = bedGain(firstBed).gain!.calls.slice(-3);
    expect(fade).toEqual([
      ["cancel", 10],
      ["set", 1, 10],
      ["linear", 0, 10.8],
    ]);
    expect(firstBed.stopAt).toBeCloseTo(10.85);
    firstBed.end!();
    expect(firstBed.disconnected).toBe(true);

    context.currentTime = 20;
    engine.setSettings({ ...on, volume: 0.3 });
    expect(bedSources(context)).toHaveLength(2);

    engine.setSettings({ enabled: false, volume: 0.9, ambient: true });
    expect(master.gain!.calls.slice(-1)).toEqual([["target", 0, 20, 0.05]]);
    expect(bedSources(context)[1].stopAt).toBeCloseTo(20.85);
    expect(context.closed).toBe(false);
    expect(audio.contexts).toHaveLength(1);
  });

  it("clamps the volume it applies", async () => {
    const context = await started({ ...on, volume: 7 });
    expect(masterGain(context).gain!.value).toBe(1);
    engine.setSettings({ ...on, volume: -2 });
    expect(masterGain(context).gain!.calls.at(-1)).toEqual(["target", 0, 0, 0.05]);
  });
});

describe("event sounds", () => {
  const floorTask = (status: "done" | "doing") => makeTask({ id: "t1", floorId: "f1", status });
  const table: Array<[string, BackendEvent, number[]]> = [
    ["approval chime", approvalRequested(), [880, 1760, 1318.5, 2637]],
    ["approved blip", makeEvent({ type: "agent.approval.resolved", approvalId: "p1", approved: true }), [1567.98]],
    ["denied blip", makeEvent({ type: "agent.approval.resolved", approvalId: "p1", approved: false }), [1174.66]],
    ["floor-move bell", makeEvent({ type: "agent.moved", agentId: "a1", floorId: "f2" }), [1046.5, 2093, 2930]],
    ["handoff", makeEvent({ type: "agent.handoff", fromId: "a1", toId: "a2", summary: "" }), [659.25, 880]],
    ["error", errorState(), [196, 392]],
    ["task done", makeEvent({ type: "task.updated", task: floorTask("done") }), [523.25, 659.25, 783.99]],
    ["state other than error", makeEvent({ type: "agent.state", agentId: "a1", state: "idle" }), []],
    ["task not done", makeEvent({ type: "task.updated", task: floorTask("doing") }), []],
    ["message", makeEvent({ type: "agent.message", agentId: "a1", role: "agent", text: "hola" }), []],
  ];
  it.each(table)("%s", async (_name, event, frequencies) => {
    const context = await started();
    engine.onEvent(event, anywhere);
    expect(toneFrequencies(context)).toEqual(frequencies);
  });

  it("shapes a tone: from 0.0001 up to its peak after the attack, down to 0.0001 at its end, into the effects bus", async () => {
    const context = await started();
    context.currentTime = 3;
    engine.onEvent(makeEvent({ type: "agent.approval.resolved", approvalId: "p1", approved: true }), anywhere);
    const oscillator = context.nodes.find((n) => n.kind === "oscillator" && n.frequency!.value === 1567.98)!;
    const gain = oscillator.outputs[0];
    expect(rounded(gain.gain!.calls)).toEqual([
      ["set", 0.0001, 3.005],
      ["linear", 0.07, 3.007],
      ["exponential", 0.0001, 3.065],
    ]);
    expect(gain.outputs[0].gain!.value).toBe(0.9);
    expect(oscillator.started!.when).toBeCloseTo(3.005);
    expect(oscillator.stopAt).toBeCloseTo(3.085);
  });

  it("chimes for seven approval requests within a second and then refuses the error sound", async () => {
    const context = await started();
    for (let i = 0; i < 7; i++) {
      clock += 100;
      engine.onEvent(approvalRequested(), anywhere);
    }
    expect(toneFrequencies(context)).toHaveLength(7 * 4);
    clock += 100;
    engine.onEvent(errorState(), anywhere);
    expect(toneFrequencies(context)).toHaveLength(7 * 4);
  });

  it("is silent while sound is off, even with a running context", async () => {
    const context = await started();
    engine.setSettings({ ...on, enabled: false });
    engine.onEvent(approvalRequested(), anywhere);
    engine.onEvent(tool(), anywhere);
    expect(toneFrequencies(context)).toEqual([]);
    expect(clickSources(context)).toEqual([]);
  });
});

describe("key clicks", () => {
  const floors: Record<string, string> = { a1: "f1", a2: "f2" };
  const onFloor = (selectedFloorId: string | null): SoundEventContext => ({ selectedFloorId, agentFloor: (id) => floors[id] });

  it("clicks only for agents of the shown floor, any floor when none is shown, at most one burst per 400 ms", async () => {
    const context = await started();
    const bursts = () => clickSources(context).length / 3; // random 0.5 gives three clicks a burst

    engine.onEvent(tool("a2"), onFloor("f1"));
    expect(bursts()).toBe(0);
    engine.onEvent(tool("a1"), onFloor("f1"));
    expect(bursts()).toBe(1);
    clock += 300;
    engine.onEvent(tool("a1"), onFloor("f1"));
    expect(bursts()).toBe(1);
    clock += 100;
    engine.onEvent(tool("a2"), onFloor(null));
    expect(bursts()).toBe(2);

    const [click] = clickSources(context);
    const filter = click.outputs[0];
    expect([filter.type, filter.frequency!.value, filter.Q!.value]).toEqual(["bandpass", 3300, 1.7]);
    expect(rounded(filter.outputs[0].gain!.calls[1])).toEqual(["linear", 0.0475, 0.012]);
    expect(rounded(click.started)).toEqual({ when: 0.01, offset: 0.45, duration: 0.035 });
  });

  it("leaves the last click time alone when the rate limit refuses, so clicks resume as soon as the window frees", async () => {
    const context = await started();
    for (let i = 0; i < 6; i++) engine.onEvent(approvalRequested(), anywhere);
    clock += 500;
    engine.onEvent(tool(), anywhere);
    expect(clickSources(context)).toHaveLength(0);
    clock += 501;
    engine.onEvent(tool(), anywhere);
    expect(clickSources(context)).toHaveLength(3);
  });
});

describe("dispose", () => {
  it("stops the bed, closes the context and makes every later call do nothing", async () => {
    const context = await started();
    const [source] = bedSources(context);
    engine.dispose();
    expect(source.stopAt).toBe(0);
    expect(context.closed).toBe(true);
    engine.setSettings(on);
    engine.unlock();
    engine.onEvent(approvalRequested(), anywhere);
    input.dispatchEvent(new Event("pointerdown"));
    expect(audio.contexts).toHaveLength(1);
    expect(toneFrequencies(context)).toEqual([]);
  });

  it("stays silent without errors when the browser offers no audio context", () => {
    const silentEngine = createSoundEngine({ createContext: () => null, inputTarget: input, now: () => clock, random: Math.random });
    expect(() => {
      silentEngine.setSettings(on);
      silentEngine.unlock();
      input.dispatchEvent(new Event("keydown"));
      silentEngine.onEvent(approvalRequested(), anywhere);
    }).not.toThrow();
  });
});
