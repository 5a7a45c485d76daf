// Typed reading of the recording Web Audio stand-in (recordingAudio.js).
import { readFileSync } from "node:fs";

export const recordingAudioScript = readFileSync(new URL("./recordingAudio.js", import.meta.url), "utf8");

export type ParamCall =
  | ["set" | "linear" | "exponential", number, number]
  | ["target", number, number, number]
  | ["cancel", number];

export interface RecordedParam {
  value: number;
  calls: ParamCall[];
}

export interface RecordedNode {
  id: number;
  kind: "destination" | "gain" | "oscillator" | "bufferSource" | "filter";
  outputs: RecordedNode[];
  disconnected: boolean;
  gain?: RecordedParam;
  frequency?: RecordedParam;
  Q?: RecordedParam;
  type?: string;
  started?: { when: number; offset?: number; duration?: number } | null;
  stopAt?: number | null;
  buffer?: { duration: number } | null;
  loop?: boolean;
  loopStart?: number;
  loopEnd?: number;
  end?: () => void;
}

export interface RecordedContext {
  state: string;
  currentTime: number;
  nodes: RecordedNode[];
  resumes: { inGesture: boolean | null }[];
  closed: boolean;
  destination: RecordedNode;
}

export interface AudioRecord {
  contexts: RecordedContext[];
  refuseResume: boolean;
}

/** Installs the stand-in on this global object (Node or jsdom) and returns its record. */
export function installRecordingAudio(): AudioRecord {
  new Function(recordingAudioScript)();
  return (globalThis as unknown as { __recordedAudio: AudioRecord }).__recordedAudio;
}

/** The gain node that feeds the context's output: the master level. */
export function masterGain(context: RecordedContext): RecordedNode {
  const found = context.nodes.find((n) => n.kind === "gain" && n.outputs.includes(context.destination));
  if (!found) throw new Error("no master gain");
  return found;
}

/** The looping noise-bed sources made so far, oldest first. */
export function bedSources(context: RecordedContext): RecordedNode[] {
  return context.nodes.filter((n) => n.kind === "bufferSource" && n.loop === true);
}

/** The bed's own gain: the node the bed's low-pass filter feeds. */
export function bedGain(source: RecordedNode): RecordedNode {
  const highPass = source.outputs[0];
  const lowPass = highPass?.outputs[0];
  const gain = lowPass?.outputs[0];
  if (!gain) throw new Error("the bed source is not wired through its filters");
  return gain;
}

/** Frequencies of the tone oscillators started so far (the bed's slow wobble left out), in order. */
export function toneFrequencies(context: RecordedContext): number[] {
  return context.nodes
    .filter((n) => n.kind === "oscillator" && n.frequency && n.frequency.value >= 20)
    .map((n) => n.frequency!.value);
}

/** One-shot noise sources (the key clicks). */
export function clickSources(context: RecordedContext): RecordedNode[] {
  return context.nodes.filter((n) => n.kind === "bufferSource" && n.loop !== true);
}

/** Numbers rounded to microseconds / micro-units, so schedules compare without float noise. */
export function rounded<T>(value: T): T {
  return JSON.parse(JSON.stringify(value), (_key, v: unknown) =>
    typeof v === "number" ? Math.round(v * 1e6) / 1e6 : v,
  ) as T;
}
