// The building's sound layer: an office-noise bed and one short synthesised
// sound per kind of event, all made with Web Audio nodes at run time. The
// audio context is made only inside a user gesture with sound on (or the
// press of the sound button), so a page with sound off never opens the audio
// device and a page with sound on never asks for audio before the user acts.

import type { BackendEvent } from "../core/events";
import { createSoundRateLimiter } from "./soundRateLimit";
import { defaultSoundSettings, type SoundSettings } from "../bridge/soundSettings";

export interface SoundEventContext {
  selectedFloorId: string | null;
  agentFloor(agentId: string): string | undefined;
}

export interface SoundEngine {
  setSettings(settings: SoundSettings): void;
  unlock(): void;
  onEvent(event: BackendEvent, context: SoundEventContext): void;
  dispose(): void;
}

/** What the engine takes from the page; tests hand in their own. */
export interface SoundEnvironment {
  /** A new audio context, or null when the browser has none or refuses to make one. */
  createContext(): AudioContext | null;
  /** Where the input listeners that start the output go. */
  inputTarget: EventTarget | null;
  /** High-resolution page clock in ms, for the rate limit. */
  now(): number;
  random(): number;
}

const effectsGain = 0.9;
const bedLevel = 0.06;
const wobbleDepth = 0.02;
const wobbleHz = 0.07;
const keyClickGapMs = 400;
const bedLoopStart = 0.25;
const bedSeconds = 6;
const masterTimeConstant = 0.05;
const bedFadeIn = 2.5;
const bedFadeOut = 0.8;
const silent = 0.0001;

const clampVolume = (volume: number) => (Number.isFinite(volume) ? Math.min(1, Math.max(0, volume)) : 0);

type Wave = OscillatorType;
/** frequency Hz, start after the base time s, length s, peak gain, waveform, attack s */
type ToneRow = readonly [number, number, number, number, Wave, number];

const approvalChime: readonly ToneRow[] = [
  [880, 0, 0.3, 0.16, "sine", 0.006],
  [1760, 0, 0.18, 0.025, "sine", 0.006],
  [1318.5, 0.13, 0.32, 0.15, "sine", 0.006],
  [2637, 0.13, 0.18, 0.02, "sine", 0.006],
];
const floorMoveBell: readonly ToneRow[] = [
  [1046.5, 0, 1.3, 0.11, "sine", 0.004],
  [2093, 0, 0.6, 0.03, "sine", 0.004],
  [2930, 0, 0.35, 0.012, "sine", 0.004],
];
const handoffTones: readonly ToneRow[] = [
  [659.25, 0, 0.14, 0.08, "triangle", 0.006],
  [880, 0.11, 0.18, 0.08, "triangle", 0.006],
];
const errorTones: readonly ToneRow[] = [
  [196, 0, 0.28, 0.12, "sine", 0.012],
  [392, 0, 0.16, 0.02, "triangle", 0.012],
];
const taskDoneTones: readonly ToneRow[] = [
  [523.25, 0, 0.6, 0.055, "triangle", 0.006],
  [659.25, 0.04, 0.58, 0.05, "triangle", 0.006],
  [783.99, 0.08, 0.56, 0.045, "triangle", 0.006],
];
const blip = (approved: boolean): ToneRow => [approved ? 1567.98 : 1174.66, 0, 0.06, 0.07, "sine", 0.002];

interface Bed {
  source: AudioBufferSourceNode;
  wobble: OscillatorNode;
  gain: GainNode;
}

function browserAudioContext(): AudioContext | null {
  const scope = globalThis as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };
  const Constructor = scope.AudioContext ?? scope.webkitAudioContext;
  if (!Constructor) return null;
  try {
    return new Constructor();
  } catch {
    return null;
  }
}

export function browserSoundEnvironment(): SoundEnvironment {
  return {
    createContext: browserAudioContext,
    inputTarget: typeof window === "undefined" ? null : window,
    now: () => performance.now(),
    random: Math.random,
  };
}

/** A smooth, looping noise with its last quarter second faded into its first. */
function makeBedBuffer(context: AudioContext, random: () => number): AudioBuffer {
  const rate = context.sampleRate;
  const length = Math.floor(rate * bedSeconds);
  const buffer = context.createBuffer(1, length, rate);
  const data = buffer.getChannelData(0);
  let v = 0;
  for (let i = 0; i < length; i++) {
    v = (v + 0.02 * (random() * 2 - 1)) / 1.02;
    data[i] = 3.5 * v;
  }
  const seam = Math.floor(rate * bedLoopStart);
  for (let i = 0; i < seam; i++) {
    const m = i / seam;
    data[length - seam + i] = data[length - seam + i] * (1 - m) + data[i] * m;
  }
  return buffer;
}

function makeClickBuffer(context: AudioContext, random: () => number): AudioBuffer {
  const rate = context.sampleRate;
  const buffer = context.createBuffer(1, rate, rate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = random() * 2 - 1;
  return buffer;
}

function stopQuietly(node: AudioScheduledSourceNode, when?: number): void {
  try {
    node.stop(when);
  } catch {
    // Already stopped.
  }
}

export function createSoundEngine(environment: SoundEnvironment = browserSoundEnvironment()): SoundEngine {
  let settings: SoundSettings = { ...defaultSoundSettings };
  let context: AudioContext | null = null;
  let master: GainNode | null = null;
  let effects: GainNode | null = null;
  let clickBuffer: AudioBuffer | null = null;
  let bed: Bed | null = null;
  let listening = false;
  let disposed = false;
  let lastKeyClick = Number.NEGATIVE_INFINITY;
  const limiter = createSoundRateLimiter();
  const random = environment.random;

  const masterLevel = () => (settings.enabled ? clampVolume(settings.volume) : 0);
  const running = () => context !== null && context.state === "running";

  function audioContext(): AudioContext | null {
    if (context || disposed) return context;
    const made = environment.createContext();
    if (!made) return null;
    context = made;
    master = made.createGain();
    master.gain.value = masterLevel();
    master.connect(made.destination);
    effects = made.createGain();
    effects.gain.value = effectsGain;
    effects.connect(master);
    clickBuffer = makeClickBuffer(made, random);
    return made;
  }

  const onInput = () => unlock();

  function listen(): void {
    if (listening || !environment.inputTarget) return;
    listening = true;
    environment.inputTarget.addEventListener("pointerdown", onInput, true);
    environment.inputTarget.addEventListener("keydown", onInput, true);
  }

  function stopListening(): void {
    if (!listening || !environment.inputTarget) return;
    listening = false;
    environment.inputTarget.removeEventListener("pointerdown", onInput, true);
    environment.inputTarget.removeEventListener("keydown", onInput, true);
  }

  function startBed(): void {
    if (!context || !master) return;
    const t = context.currentTime;
    const source = context.createBufferSource();
    source.buffer = makeBedBuffer(context, random);
    source.loop = true;
    source.loopStart = bedLoopStart;
    source.loopEnd = source.buffer.duration;
    const highPass = context.createBiquadFilter();
    highPass.type = "highpass";
    highPass.frequency.value = 60;
    const lowPass = context.createBiquadFilter();
    lowPass.type = "lowpass";
    lowPass.frequency.value = 380;
    lowPass.Q.value = 0.5;
    const gain = context.createGain();
    gain.gain.setValueAtTime(0, t);
    gain.gain.linearRampToValueAtTime(bedLevel, t + bedFadeIn);
    source.connect(highPass);
    highPass.connect(lowPass);
    lowPass.connect(gain);
    gain.connect(master);
    const wobble = context.createOscillator();
    wobble.type = "sine";
    wobble.frequency.value = wobbleHz;
    const wobbleGain = context.createGain();
    wobbleGain.gain.value = wobbleDepth;
    wobble.connect(wobbleGain);
    wobbleGain.connect(gain.gain);
    source.start(t, random() * 5);
    wobble.start(t);
    source.onended = () => {
      source.disconnect();
      highPass.disconnect();
      lowPass.disconnect();
      wobble.disconnect();
      wobbleGain.disconnect();
      gain.disconnect();
    };
    bed = { source, wobble, gain };
  }

  function stopBed(): void {
    const playing = bed;
    bed = null;
    if (!playing || !context) return;
    const t = context.currentTime;
    const level = playing.gain.gain;
    level.cancelScheduledValues(t);
    level.setValueAtTime(level.value, t);
    level.linearRampToValueAtTime(0, t + bedFadeOut);
    stopQuietly(playing.source, t + bedFadeOut + 0.05);
    stopQuietly(playing.wobble, t + bedFadeOut + 0.05);
  }

  function updateBed(): void {
    const wanted = settings.enabled && settings.ambient && running();
    if (wanted && !bed) startBed();
    else if (!wanted && bed) stopBed();
  }

  function unlock(): void {
    if (disposed) return;
    const ctx = audioContext();
    if (!ctx) return;
    if (ctx.state === "running") {
      stopListening();
      updateBed();
      return;
    }
    let resumed: Promise<void>;
    try {
      resumed = ctx.resume();
    } catch {
      return;
    }
    resumed.then(
      () => {
        if (disposed || ctx.state !== "running") return;
        stopListening();
        updateBed();
      },
      () => undefined,
    );
  }

  function tone(row: ToneRow, base: number): void {
    if (!context || !effects) return;
    const [frequency, offset, length, peak, wave, attack] = row;
    const start = base + offset;
    const oscillator = context.createOscillator();
    oscillator.type = wave;
    oscillator.frequency.value = frequency;
    const gain = context.createGain();
    gain.gain.setValueAtTime(silent, start);
    gain.gain.linearRampToValueAtTime(peak, start + attack);
    gain.gain.exponentialRampToValueAtTime(silent, start + length);
    oscillator.connect(gain);
    gain.connect(effects);
    oscillator.onended = () => {
      oscillator.disconnect();
      gain.disconnect();
    };
    oscillator.start(start);
    oscillator.stop(start + length + 0.02);
  }

  function tones(rows: readonly ToneRow[], lead = 0.01): void {
    if (!context) return;
    const base = context.currentTime + lead;
    for (const row of rows) tone(row, base);
  }

  function click(time: number, peak: number): void {
    if (!context || !effects || !clickBuffer) return;
    const source = context.createBufferSource();
    source.buffer = clickBuffer;
    const filter = context.createBiquadFilter();
    filter.type = "bandpass";
    filter.frequency.value = 2200 + 2200 * random();
    filter.Q.value = 1.2 + random();
    const gain = context.createGain();
    const length = 0.018 + 0.014 * random();
    gain.gain.setValueAtTime(silent, time);
    gain.gain.linearRampToValueAtTime(peak, time + 0.002);
    gain.gain.exponentialRampToValueAtTime(silent, time + length);
    source.connect(filter);
    filter.connect(gain);
    gain.connect(effects);
    source.onended = () => {
      source.disconnect();
      filter.disconnect();
      gain.disconnect();
    };
    source.start(time, random() * 0.9, length + 0.01);
  }

  function keyClicks(): void {
    if (!context) return;
    const count = 2 + Math.floor(3 * random());
    let time = context.currentTime + 0.01;
    for (let i = 0; i < count; i++) {
      if (i > 0) time += 0.06 + 0.06 * random();
      click(time, 0.035 + 0.025 * random());
    }
  }

  function allowed(forced = false): boolean {
    return limiter.allow(environment.now(), forced);
  }

  return {
    setSettings(next) {
      if (disposed) return;
      settings = { enabled: next.enabled, volume: clampVolume(next.volume), ambient: next.ambient };
      if (context && master) {
        master.gain.cancelScheduledValues(context.currentTime);
        master.gain.setTargetAtTime(masterLevel(), context.currentTime, masterTimeConstant);
      }
      if (settings.enabled) {
        if (running()) updateBed();
        else {
          // The context itself waits for a user gesture (an input listener or
          // the sound button): webviews refuse to start audio without one.
          listen();
          if (context) unlock();
        }
      } else {
        stopListening();
        updateBed();
      }
    },

    unlock,

    onEvent(event, where) {
      if (disposed || !settings.enabled || !running()) return;
      switch (event.type) {
        case "agent.tool": {
          if (where.selectedFloorId !== null && where.agentFloor(event.agentId) !== where.selectedFloorId) return;
          const now = environment.now();
          if (now - lastKeyClick < keyClickGapMs || !allowed()) return;
          lastKeyClick = now;
          keyClicks();
          return;
        }
        case "agent.approval.requested":
          if (allowed(true)) tones(approvalChime);
          return;
        case "agent.approval.resolved":
          if (allowed()) tones([blip(event.approved)], 0.005);
          return;
        case "agent.moved":
          if (allowed()) tones(floorMoveBell);
          return;
        case "agent.handoff":
          if (allowed()) tones(handoffTones);
          return;
        case "agent.state":
          if (event.state === "error" && allowed()) tones(errorTones);
          return;
        case "task.updated":
          if (event.task.status === "done" && allowed()) tones(taskDoneTones);
          return;
        default:
          return;
      }
    },

    dispose() {
      if (disposed) return;
      disposed = true;
      stopListening();
      const playing = bed;
      bed = null;
      if (playing) {
        stopQuietly(playing.source);
        stopQuietly(playing.wobble);
      }
      const ctx = context;
      context = null;
      master = null;
      effects = null;
      clickBuffer = null;
      if (ctx) {
        try {
          ctx.close().catch(() => undefined);
        } catch {
          // Closing is best effort; a disposed engine stays silent either way.
        }
      }
    },
  };
}

/** The page's one engine; the main view feeds it, the compact view never touches it. */
export const soundEngine: SoundEngine = createSoundEngine();
