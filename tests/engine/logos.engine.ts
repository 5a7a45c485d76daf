import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { By, error as webdriverErrors } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { logoPngLimit } from "../../web/manage/imageToLogo";
import { building } from "./support/building";
import { waitFor } from "./support/program";
import { openEngineSession, saveScreenshot, screenshotOnFailure, type EngineSession } from "./support/session";

let session: EngineSession;
beforeAll(async () => {
  session = await openEngineSession(building);
  const { driver } = session;
  await driver.findElement(By.xpath('//div[@class="camera-switch"]/button[normalize-space()="Piso"]')).click();
  await waitFor(async () => (await driver.findElements(By.css("input.logo-input"))).length === 1, "the floor view's logo picker");
});
afterAll(async () => {
  await session?.close();
});

/** A picture drawn and encoded by the engine itself, written to a file. */
async function pageDrawnFile(name: string, type: "image/png" | "image/jpeg", width: number, height: number, noise: "none" | "opaque" | "transparent") {
  const base64 = await session.driver.executeScript<string>(
    `const [width, height, noise, type] = arguments;
     const canvas = document.createElement("canvas");
     canvas.width = width;
     canvas.height = height;
     const context = canvas.getContext("2d");
     if (noise === "none") {
       const gradient = context.createLinearGradient(0, 0, width, height);
       gradient.addColorStop(0, "#1d9e75");
       gradient.addColorStop(1, "#ef9f27");
       context.fillStyle = gradient;
       context.fillRect(0, 0, width, height);
     } else {
       const pixels = context.createImageData(width, height);
       for (let i = 0; i < pixels.data.length; i++) {
         pixels.data[i] = noise === "opaque" && i % 4 === 3 ? 255 : Math.floor(Math.random() * 256);
       }
       context.putImageData(pixels, 0, 0);
     }
     return canvas.toDataURL(type, 0.9).split(",")[1];`,
    width,
    height,
    noise,
    type,
  );
  return writeFixture(name, Buffer.from(base64, "base64"));
}

function writeFixture(name: string, content: Buffer | string): string {
  const file = path.join(session.program.scratch, name);
  writeFileSync(file, content);
  return file;
}

/** Hands `file` to the floor's logo picker as a person choosing it would; the logo sent, or the alert shown. */
async function pick(file: string): Promise<{ logo: string } | { alert: string }> {
  const { driver, backend } = session;
  const logos = () => backend.commands.filter((call) => call.name === "setFloorLogo");
  const before = logos().length;
  await driver.findElement(By.css("input.logo-input")).sendKeys(file);
  return waitFor(async () => {
    if (logos().length > before) return { logo: (logos().at(-1)!.args as [string, string])[1] };
    try {
      const text = await driver.switchTo().alert().getText();
      await acceptShellDialog();
      return { alert: text };
    } catch (error) {
      if (error instanceof webdriverErrors.NoSuchAlertError) return undefined;
      throw error;
    }
  }, `a logo or an alert for ${path.basename(file)}`);
}

/** Presses "Aceptar" on the window's own dialog for a page alert, as a person would, and waits until the page goes on. */
async function acceptShellDialog(): Promise<void> {
  const dialog = execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", "^NIRAL$"], { encoding: "utf8" }).trim().split("\n")[0]!;
  execFileSync("xdotool", ["windowactivate", "--sync", dialog, "key", "--clearmodifiers", "Return"]);
  await waitFor(async () => {
    try {
      await session.driver.switchTo().alert().getText();
      return false;
    } catch (error) {
      if (error instanceof webdriverErrors.NoSuchAlertError) return true;
      throw error;
    }
  }, "the alert to close", 10_000);
}

/** The logo as the engine decodes it, and a pixel near each corner (inside the antialiased edge). */
async function decoded(logo: string) {
  return session.driver.executeAsyncScript<{ type: string; width: number; height: number; corners: number[][] }>(
    `const [source, done] = arguments;
     const image = new Image();
     image.onload = () => {
       const canvas = document.createElement("canvas");
       canvas.width = image.naturalWidth;
       canvas.height = image.naturalHeight;
       const context = canvas.getContext("2d");
       context.drawImage(image, 0, 0);
       const at = (x, y) => Array.from(context.getImageData(x, y, 1, 1).data);
       const right = canvas.width - 3, bottom = canvas.height - 3;
       done({ type: source.slice(5, source.indexOf(";")), width: canvas.width, height: canvas.height,
              corners: [at(2, 2), at(right, 2), at(2, bottom), at(right, bottom)] });
     };
     image.onerror = () => done(null);
     image.src = source;`,
    logo,
  );
}

async function pickedLogo(file: string) {
  const result = await pick(file);
  if (!("logo" in result)) throw new Error(`${path.basename(file)} was refused: ${result.alert}`);
  expect(result.logo.length).toBeLessThanOrEqual(logoPngLimit);
  return { ...(await decoded(result.logo)), length: result.logo.length };
}

const svg = (attributes: string, body: string) => `<svg xmlns="http://www.w3.org/2000/svg" ${attributes}>${body}</svg>`;
const red = [255, 0, 0, 255];
const blue = [0, 0, 255, 255];

describe("logos picked in the window's engine", () => {
  it("turns PNG, JPEG and WebP files into logos of at most 256 px", async () => {
    screenshotOnFailure(session.driver);
    expect(await pickedLogo(await pageDrawnFile("wide.png", "image/png", 1024, 512, "none"))).toMatchObject({ type: "image/png", width: 256, height: 128 });
    expect(await pickedLogo(await pageDrawnFile("small.png", "image/png", 100, 50, "none"))).toMatchObject({ type: "image/png", width: 100, height: 50 });
    expect(await pickedLogo(await pageDrawnFile("photo.jpg", "image/jpeg", 400, 300, "none"))).toMatchObject({ type: "image/png", width: 256, height: 192 });
    const webp = writeFixture("logo.webp", "");
    execFileSync("convert", ["-size", "300x600", "gradient:#1d9e75-#ef9f27", webp]);
    expect(await pickedLogo(webp)).toMatchObject({ type: "image/png", width: 128, height: 256 });
    await saveScreenshot(session.driver, "engine-logo");
  });

  it("keeps a noisy logo within the size limit though the engine encodes no WebP", async () => {
    const transparent = await pickedLogo(await pageDrawnFile("noisy.png", "image/png", 256, 256, "transparent"));
    // Chromium encodes WebP; this engine cannot, and a transparent picture is no JPEG: a smaller PNG it is.
    expect(["image/webp", "image/png"]).toContain(transparent.type);
    if (transparent.type === "image/png") expect(transparent.width).toBeLessThan(256);
    const opaque = await pickedLogo(await pageDrawnFile("noisy-opaque.png", "image/png", 256, 360, "opaque"));
    expect(opaque).toMatchObject({ width: 182, height: 256 });
    expect(["image/webp", "image/jpeg", "image/png"]).toContain(opaque.type);
  });

  it("draws an SVG at its own size, or at its viewBox's proportions, never cropped", async () => {
    const mark = '<rect width="100%" height="100%" fill="#ff0000"/>';
    const sized = await pickedLogo(writeFixture("sized.svg", svg('width="40" height="20"', mark)));
    expect(sized).toMatchObject({ type: "image/png", width: 40, height: 20 });
    // A portrait viewBox with a blue corner at its far end: a drawing laid out at 300 × 150 loses it.
    const corner = '<rect width="60" height="90" fill="#ff0000"/><rect x="50" y="80" width="10" height="10" fill="#0000ff"/>';
    const boxed = await pickedLogo(writeFixture("boxed.svg", svg('viewBox="0 0 60 90"', corner)));
    expect(boxed).toMatchObject({ type: "image/png", width: 171, height: 256 });
    expect(boxed.corners).toEqual([red, red, red, blue]);
  });

  it("refuses an SVG with no size and a file that is no image", async () => {
    const sent = session.backend.commands.length;
    expect(await pick(writeFixture("sin-medidas.svg", svg("", '<rect width="40" height="20" fill="#ef9f27"/>')))).toEqual({
      alert: "No se pudo leer esa imagen.",
    });
    expect(await pick(writeFixture("roto.png", "esto no es una imagen"))).toEqual({ alert: "No se pudo leer esa imagen." });
    expect(session.backend.commands.filter((call) => call.name === "setFloorLogo")).toHaveLength(
      session.backend.commands.slice(0, sent).filter((call) => call.name === "setFloorLogo").length,
    );
  });
});
