import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { saveScreenshot } from "./support/browser";

const building: Snapshot = {
  floors: [
    makeFloor({ id: "f1", name: "Tienda online", level: 1, color: "#1D9E75", rootPath: "C:\\dev\\tienda" }),
    makeFloor({ id: "f2", name: "App móvil", level: 2, color: "#7F77DD", rootPath: "C:\\dev\\app" }),
  ],
  agents: [makeAgent({ id: "a1", floorId: "f2", name: "Lucía", allowedPaths: ["C:\\dev\\app"] })],
  messages: [],
  approvals: [],
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

/** An image drawn in the page and encoded there, as a file the chooser can hand over. */
async function imageFile(page: Page, width: number, height: number, noisy: boolean) {
  const base64 = await page.evaluate(
    ({ width, height, noisy }) => {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext("2d")!;
      if (noisy) {
        const pixels = context.createImageData(width, height);
        for (let i = 0; i < pixels.data.length; i++) pixels.data[i] = Math.floor(Math.random() * 256);
        context.putImageData(pixels, 0, 0);
      } else {
        const gradient = context.createLinearGradient(0, 0, width, height);
        gradient.addColorStop(0, "#1d9e75");
        gradient.addColorStop(1, "#ef9f27");
        context.fillStyle = gradient;
        context.fillRect(0, 0, width, height);
      }
      return canvas.toDataURL("image/png").split(",")[1];
    },
    { width, height, noisy },
  );
  return { name: "logo.png", mimeType: "image/png", buffer: Buffer.from(base64, "base64") };
}

/** Size and type of a logo data URL, decoded by the browser. */
function decodeLogo(page: Page, logo: string) {
  return page.evaluate(async (source) => {
    const image = new Image();
    image.src = source;
    await image.decode();
    return { type: source.slice(5, source.indexOf(";")), width: image.naturalWidth, height: image.naturalHeight, length: source.length };
  }, logo);
}

describe("the floor menu and its logo", () => {
  it("turns chosen images into logos of at most 256 px and refuses unreadable ones", async () => {
    backend = await startPageBackend(building);
    const { page, errors } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 }, fakeClock: true });
    const alerts: string[] = [];
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    expect(await page.$("text=Piso ▾")).toBeNull();
    await page.click('.camera-switch button:text-is("Piso")');
    await page.click("text=Piso ▾");
    await page.clock.runFor(500);
    await saveScreenshot(page, "floor-menu-open");

    const logoCommands = () => backend!.commands.filter((c) => c.name === "setFloorLogo");
    async function pick(file: { name: string; mimeType: string; buffer: Buffer }) {
      if ((await page.getAttribute("text=Piso ▾", "aria-expanded")) !== "true") await page.click("text=Piso ▾");
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("text=Poner logo")]);
      const before = logoCommands().length + alerts.length;
      await chooser.setFiles(file);
      for (let i = 0; logoCommands().length + alerts.length === before; i++) {
        if (i > 200) throw new Error(`no logo and no alert for ${file.name}`);
        await page.waitForTimeout(25);
      }
    }
    const lastLogo = async () => {
      const args = logoCommands().at(-1)!.args as [string, string];
      expect(args[0]).toBe("f2");
      return decodeLogo(page, args[1]);
    };

    await pick(await imageFile(page, 1024, 512, false));
    expect(await lastLogo()).toMatchObject({ type: "image/png", width: 256, height: 128 });
    // Choosing a logo closes the menu.
    expect(await page.getAttribute("text=Piso ▾", "aria-expanded")).toBe("false");

    await pick(await imageFile(page, 100, 50, false));
    expect(await lastLogo()).toMatchObject({ type: "image/png", width: 100, height: 50 });

    await pick(await imageFile(page, 256, 256, true));
    const noisy = await lastLogo();
    expect(noisy).toMatchObject({ type: "image/webp", width: 256, height: 256 });

    // A viewBox alone gives the proportions; the drawing is made as large as a logo may be.
    await pick({
      name: "solo-viewbox.svg",
      mimeType: "image/svg+xml",
      buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 90"><rect width="60" height="90" fill="#ef9f27"/></svg>'),
    });
    expect(await lastLogo()).toMatchObject({ type: "image/png", width: 171, height: 256 });

    const refused = [
      { name: "roto.png", mimeType: "image/png", buffer: Buffer.from("esto no es una imagen") },
      {
        name: "sin-medidas.svg",
        mimeType: "image/svg+xml",
        buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"><rect width="40" height="20" fill="#ef9f27"/></svg>'),
      },
    ];
    const sent = logoCommands().length;
    for (const file of refused) await pick(file);
    expect(alerts).toEqual(["No se pudo leer esa imagen.", "No se pudo leer esa imagen."]);
    expect(logoCommands()).toHaveLength(sent);
    expect(errors).toEqual([]);
  });

  it("opens the floor's settings, and a new floor that asks once what its folder holds", async () => {
    backend = await startPageBackend(building);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 }, fakeClock: true });
    await page.click('.camera-switch button:text-is("Piso")');
    await page.click("text=Piso ▾");
    await page.click("text=Nombre, color y carpeta");
    expect(await page.getAttribute('[role="dialog"]', "aria-label")).toBe("Ajustes del piso");
    await page.fill('.field:has-text("Carpeta del piso") input', "D:\\web\\app");
    expect(await page.textContent(".folder-note")).toBe(
      "Lucía pasará a trabajar en la carpeta nueva y empezará una conversación nueva con Claude (el chat del calvorna se conserva).",
    );
    await page.clock.runFor(500);
    await saveScreenshot(page, "floor-settings");
    await page.keyboard.press("Escape");

    // The page's clock stands still but for what the test runs, so only the preview's own delay counts.
    const found = {
      rootPath: "C:\\dev\\cafe-nandu",
      floorName: "Café Ñandú",
      instructions: ["CLAUDE.md"],
      docs: [],
      skills: [],
      agents: [{ file: "a.md", name: "Ana", role: "developer", model: { provider: "anthropic", model: "sonnet" }, description: "" }],
    };
    backend.replyToQuery = (call) => (call.argument === found.rootPath ? { value: found } : "no-value");
    await page.click("text=Más ▾");
    await page.click("text=+ Nuevo piso");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Cliente nuevo");
    await page.clock.runFor(299);
    expect(backend.queries).toEqual([]);
    await page.clock.runFor(1);
    await expect.poll(() => backend!.queries).toEqual([{ name: "importPreview", argument: "C:\\dev\\" }]);
    await page.keyboard.type("Café Ñandú", { delay: 20 });
    expect(await page.inputValue('.field:has-text("Carpeta del piso") input')).toBe("C:\\dev\\cafe-nandu");
    await page.clock.runFor(400);
    await page.waitForSelector(".project-found");
    expect(backend.queries.map((q) => q.argument)).toEqual(["C:\\dev\\", "C:\\dev\\cafe-nandu"]);
    expect(await page.textContent(".project-found")).toBe(
      "Esta carpeta ya tiene un proyecto. Importar: 1 agente (a la plantilla) · CLAUDE.md",
    );
    await saveScreenshot(page, "new-floor");
    await page.keyboard.press("Enter");
    await page.waitForSelector('[role="dialog"][aria-label="Plantilla del piso"]');
    expect(backend.commands.at(-1)).toEqual({
      name: "createFloor",
      args: [{ name: "Café Ñandú", color: "#D85A30", rootPath: "C:\\dev\\cafe-nandu", importProject: true }],
    });
  });
});
