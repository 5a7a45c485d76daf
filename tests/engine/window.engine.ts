import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { reportCosts, reportDay, reportHistory, reportLedger, reportSnapshot, reportText } from "../../web/work/reportFixture";
import { waitFor } from "./support/program";
import { openEngineSession, saveScreenshot, screenshotOnFailure, type EngineSession } from "./support/session";

let session: EngineSession;
let driver: WebDriver;
beforeAll(async () => {
  session = await openEngineSession(reportSnapshot, {
    replyToQuery: ({ name }) => ({
      value: name === "history" ? reportHistory : name === "costs" ? reportCosts : name === "ledger" ? reportLedger : null,
    }),
  });
  driver = session.driver;
});
afterAll(async () => {
  await session?.close();
});

/** How many distinct colours a grid of points of the scene's canvas shows in a screenshot of the window. */
async function sceneColours(): Promise<number> {
  const shot = await driver.takeScreenshot();
  return driver.executeAsyncScript<number>(
    `const [shot, done] = arguments;
     const scene = [...document.querySelectorAll("canvas")].sort((a, b) => b.width * b.height - a.width * a.height)[0];
     if (!scene) return done(0);
     const box = scene.getBoundingClientRect();
     const image = new Image();
     image.onload = () => {
       const canvas = document.createElement("canvas");
       canvas.width = image.naturalWidth;
       canvas.height = image.naturalHeight;
       const context = canvas.getContext("2d");
       context.drawImage(image, 0, 0);
       const scale = image.naturalWidth / innerWidth;
       const colours = new Set();
       for (let y = 0.1; y < 1; y += 0.05) {
         for (let x = 0.1; x < 1; x += 0.05) {
           const pixel = context.getImageData(Math.floor((box.left + box.width * x) * scale), Math.floor((box.top + box.height * y) * scale), 1, 1).data;
           colours.add(pixel.join(","));
         }
       }
       done(colours.size);
     };
     image.onerror = () => done(-1);
     image.src = "data:image/png;base64," + shot;`,
    shot,
  );
}

const button = (text: string) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));
const dialogLabel = () =>
  driver.executeScript<string | null>("const box = document.querySelector('[role=\"dialog\"]'); return box && box.getAttribute('aria-label');");

describe("the page in the window's engine", () => {
  it("starts WebGL and draws the first frame of the cut view and of the floor view", async () => {
    screenshotOnFailure(driver);
    const context = await driver.executeScript<string | null>(
      `const scene = [...document.querySelectorAll("canvas")].sort((a, b) => b.width * b.height - a.width * a.height)[0];
       const gl = scene && (scene.getContext("webgl2") ?? scene.getContext("webgl"));
       return gl && !gl.isContextLost() ? gl.constructor.name : null;`,
    );
    expect(context).toMatch(/^WebGL2?RenderingContext$/);
    // A drawn building shows many colours; a canvas that stays blank shows one.
    await waitFor(async () => (await sceneColours()) >= 8, "the cut view's first frame");
    await saveScreenshot(driver, "engine-cut-view");
    await button("Piso").click();
    await waitFor(async () => (await driver.findElements(By.xpath('//button[normalize-space()="Piso ▾"]'))).length === 1, "the floor view");
    await waitFor(async () => (await sceneColours()) >= 8, "the floor view's first frame");
    await saveScreenshot(driver, "engine-floor-view");
    await button("Corte").click();
  });

  it("starts sound on the button's click: the engine's audio context runs", async () => {
    await driver.executeScript(
      `const Native = window.AudioContext;
       window.__audioContexts = [];
       window.AudioContext = class extends Native {
         constructor(...args) { super(...args); window.__audioContexts.push(this); }
       };`,
    );
    expect(await driver.executeScript("return window.__audioContexts.length")).toBe(0);
    await driver.findElement(By.css('button[aria-label="Sonido"]')).click();
    await waitFor(
      async () => (await driver.executeScript<string | null>("return window.__audioContexts[0]?.state ?? null")) === "running",
      "a running audio context",
    );
    expect(await driver.executeScript("return window.__audioContexts.length")).toBe(1);
    await driver.findElement(By.css('button[aria-label="Sonido"]')).click();
  });

  it("opens the search palette with Ctrl+K, types with AltGr there and keeps Tab inside the dialog", async () => {
    await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    await waitFor(async () => (await driver.findElements(By.css('input[aria-label="Buscar"]'))).length === 1, "the search palette");
    const field = driver.findElement(By.css('input[aria-label="Buscar"]'));
    expect(await driver.executeScript("return document.activeElement?.getAttribute('aria-label')")).toBe("Buscar");
    // A Spanish keyboard: AltGr+2 types "@" and AltGr+E "€", which the page must not take for Ctrl+Alt shortcuts.
    execFileSync("setxkbmap", ["es"]);
    try {
      execFileSync("xdotool", ["key", "--clearmodifiers", "ISO_Level3_Shift+2", "ISO_Level3_Shift+e"]);
      await waitFor(async () => (await field.getAttribute("value")) === "@€", 'the text "@€" typed with AltGr', 10_000);
    } finally {
      execFileSync("setxkbmap", ["us"]);
    }
    const title = await dialogLabel();
    expect(title).not.toBeNull();
    for (let i = 0; i < 12; i++) {
      await driver.actions().sendKeys(Key.TAB).perform();
      expect(await driver.executeScript("return document.activeElement?.closest('[role=\"dialog\"]') !== null")).toBe(true);
    }
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => (await dialogLabel()) === null, "the palette to close");
  });

  it("copies the daily report to the clipboard and downloads it as its Markdown file", async () => {
    await driver.actions().sendKeys("r").perform();
    await waitFor(async () => (await driver.findElements(By.css('input[aria-label="Día"]'))).length === 1, "the daily report");
    await driver.executeScript(
      `const input = document.querySelector('input[aria-label="Día"]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, arguments[0]);
       input.dispatchEvent(new Event("input", { bubbles: true }));`,
      reportDay,
    );
    await waitFor(
      async () => (await driver.findElement(By.css(".report-total")).getText()) === "Total $2.65 (estimado)",
      "the report's total",
    );
    await button("Copiar").click();
    await waitFor(async () => (await driver.findElements(By.xpath('//button[normalize-space()="Copiado"]'))).length === 1, '"Copiado"');
    expect(execFileSync("xclip", ["-o", "-selection", "clipboard"], { encoding: "utf8" })).toBe(reportText);

    await button("Descargar .md").click();
    const file = path.join(session.program.downloadsDir, `niral-reporte-${reportDay}.md`);
    await waitFor(async () => existsSync(file) && readFileSync(file, "utf8") === reportText, `the download in ${file}`);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
  });

  it("has the desktop notification shim in place of the browser's", async () => {
    const shim = await driver.executeAsyncScript<{ name: string; permission: string; asked: string; shown: string }>(
      `const done = arguments[0];
       (async () => {
         const asked = await Notification.requestPermission();
         const shown = await new Promise((resolve) => {
           const notice = new Notification("NIRAL", { body: "prueba" });
           notice.onshow = () => resolve("show");
           notice.onerror = () => resolve("error");
         });
         done({ name: Notification.name, permission: Notification.permission, asked, shown });
       })();`,
    );
    expect(shim.name).toBe("DesktopNotification");
    expect(shim.asked).toBe(shim.permission);
    expect(["granted", "denied"]).toContain(shim.asked);
    expect(shim.shown).toBe(shim.asked === "granted" ? "show" : "error");
  });
});
