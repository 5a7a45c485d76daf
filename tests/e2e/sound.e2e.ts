import { afterEach, describe, expect, it } from "vitest";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { recordingAudioScript, type AudioRecord, type RecordedNode } from "../support/recordedAudio";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { saveScreenshot } from "./support/browser";

const building: Snapshot = {
  floors: [makeFloor({ id: "f1", name: "Tienda", level: 1 }), makeFloor({ id: "f2", name: "App", level: 2 })],
  agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }), makeAgent({ id: "a2", floorId: "f2", name: "Tomás" })],
  messages: [],
  approvals: [],
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

const soundButton = 'button[aria-label="Sonido"]';
const now = () => new Date().toISOString();

interface AudioSummary {
  contexts: number;
  state: string | null;
  resumesInGesture: (boolean | null)[];
  master: { value: number; last: unknown } | null;
  bedRamps: unknown[][];
  tones: number[];
  clickSources: number;
}

/** What the recording stand-in saw, read in the page. */
function summary(): AudioSummary {
  const record = (globalThis as unknown as { __recordedAudio: AudioRecord }).__recordedAudio;
  const context = record.contexts[0];
  if (!context) return { contexts: 0, state: null, resumesInGesture: [], master: null, bedRamps: [], tones: [], clickSources: 0 };
  const master = context.nodes.find((n: RecordedNode) => n.kind === "gain" && n.outputs.includes(context.destination));
  const beds = context.nodes.filter((n: RecordedNode) => n.kind === "bufferSource" && n.loop === true);
  return {
    contexts: record.contexts.length,
    state: context.state,
    resumesInGesture: context.resumes.map((r) => r.inGesture),
    master: master ? { value: master.gain!.value, last: master.gain!.calls.at(-1) ?? null } : null,
    bedRamps: beds.map((bed) => bed.outputs[0].outputs[0].outputs[0].gain!.calls),
    tones: context.nodes
      .filter((n: RecordedNode) => n.kind === "oscillator" && n.frequency!.value >= 20)
      .map((n: RecordedNode) => n.frequency!.value),
    clickSources: context.nodes.filter((n: RecordedNode) => n.kind === "bufferSource" && n.loop !== true).length,
  };
}

describe("sound in the page", () => {
  it("stays silent and makes no context until the button, then plays events, follows the menu and survives a reload", async () => {
    backend = await startPageBackend(building);
    const { page, errors } = await openLinkedPage("/", { initScript: recordingAudioScript });
    const read = () => page.evaluate(summary);

    expect(await page.textContent(soundButton)).toBe("🔇");
    expect(await page.getAttribute(soundButton, "title")).toBe("Activar sonido (S)");
    backend.push({ type: "agent.approval.requested", ts: now(), approvalId: "p1", agentId: "a1", description: "npm test" });
    await page.waitForSelector(".approvals-button.has-pending");
    await page.click(".brand");
    expect((await read()).contexts).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("calvorna.sonido.v1"))).toBe(
      JSON.stringify({ enabled: false, volume: 0.5, ambient: true }),
    );

    await page.click(soundButton);
    await page.waitForFunction(() => document.querySelector('button[aria-label="Sonido"]')?.textContent === "🔊");
    await page.waitForFunction(() => (globalThis as unknown as { __recordedAudio: AudioRecord }).__recordedAudio.contexts[0]?.nodes.some((n) => n.loop === true));
    let audio = await read();
    expect(audio.contexts).toBe(1);
    expect(audio.state).toBe("running");
    expect(audio.resumesInGesture[0]).toBe(true);
    expect(audio.master!.last).toEqual(["target", 0.5, 0, 0.05]);
    expect(audio.bedRamps).toEqual([[["set", 0, 0], ["linear", 0.06, 2.5]]]);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("calvorna.sonido.v1")))!)).toEqual({
      enabled: true,
      volume: 0.5,
      ambient: true,
    });
    expect(await page.getAttribute(soundButton, "title")).toBe("Silenciar (S)");

    // On the first floor's view only its own agents' tools click.
    await page.selectOption(".floor-select", "f1");
    backend.push({ type: "agent.approval.requested", ts: now(), approvalId: "p2", agentId: "a2", description: "ls" });
    backend.push({ type: "agent.tool", ts: now(), agentId: "a2", tool: "Bash", summary: "ls" });
    backend.push({ type: "agent.tool", ts: now(), agentId: "a1", tool: "Bash", summary: "ls" });
    await page.waitForFunction(() => {
      const context = (globalThis as unknown as { __recordedAudio: AudioRecord }).__recordedAudio.contexts[0];
      return context.nodes.some((n) => n.kind === "bufferSource" && n.loop !== true);
    });
    audio = await read();
    expect(audio.tones).toEqual([880, 1760, 1318.5, 2637]);
    expect(audio.clickSources).toBeGreaterThanOrEqual(2);

    await page.click('button[aria-label="Ajustes de sonido"]');
    await page.locator(".sound-menu input[type=range]").fill("0.25");
    await page.locator(".sound-menu input[type=checkbox]").uncheck();
    await saveScreenshot(page, "sound-menu");
    audio = await read();
    expect(audio.master!.last).toEqual(["target", 0.25, expect.any(Number), 0.05]);
    expect(audio.bedRamps[0].at(-1)).toEqual(["linear", 0, expect.any(Number)]);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("calvorna.sonido.v1")))!)).toEqual({
      enabled: true,
      volume: 0.25,
      ambient: false,
    });

    // Odd values stored by hand load field by field; with sound on the context still waits for an input.
    await page.evaluate(() =>
      localStorage.setItem("calvorna.sonido.v1", JSON.stringify({ enabled: true, volume: 7, ambient: "sí" })),
    );
    // No backend is needed from here on: the simulator may well take over after the reload.
    await page.reload({ waitUntil: "load" });
    await page.waitForSelector(soundButton, { timeout: 30_000 });
    expect(await page.textContent(soundButton)).toBe("🔊");
    expect((await read()).contexts).toBe(0);
    await page.keyboard.press("Shift");
    await page.waitForFunction(() => (globalThis as unknown as { __recordedAudio: AudioRecord }).__recordedAudio.contexts[0]?.state === "running");
    audio = await read();
    expect(audio.master!.value).toBe(1);
    expect(audio.bedRamps).toHaveLength(1);
    expect(audio.resumesInGesture[0]).toBe(true);
    expect(errors).toEqual([]);
  });
});
