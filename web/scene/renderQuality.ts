// How finely the 3D view is drawn. Where a GPU draws, the picture is the
// full one. Where the system's GL is drawn by the processor (a machine
// without a GPU, or one whose driver is missing), every pixel costs, so the
// view gives up what such a renderer cannot afford at a usable frame rate
// and start: multisampled edges, the finer shadow map, the extra pixels of a
// high-density display and the signs' mipmaps.

import { desktopShell } from "../bridge/shell";

/** Renderer names of GL drawn by the processor. */
const softwareRenderers = /swiftshader|llvmpipe|softpipe|lavapipe|software rasterizer|basic render driver|apple software renderer/i;

export function isSoftwareRenderer(name: string): boolean {
  return softwareRenderers.test(name);
}

export interface RenderQuality {
  antialias: boolean;
  shadowMapSize: number;
  /** Drawn pixels per page pixel: the device's ratio held within these bounds. */
  pixelRatio: [number, number];
  /**
   * How the written signs are drawn: the font size of their texture, and
   * whether it gets mipmaps, which keep small text smooth from afar. Without
   * them a smaller texture is closer to the size a sign is seen at, so that
   * it stays readable.
   */
  signs: { fontSize: number; mipmaps: boolean };
}

export const gpuQuality: RenderQuality = {
  antialias: true,
  shadowMapSize: 1024,
  pixelRatio: [1, 2],
  signs: { fontSize: 128, mipmaps: true },
};
// Making mipmaps of the signs' texture costs software GL about a tenth of a
// second at the first frame, a third of the time to draw it.
export const softwareQuality: RenderQuality = {
  antialias: false,
  shadowMapSize: 512,
  pixelRatio: [1, 1],
  signs: { fontSize: 48, mipmaps: false },
};

/** The renderer's name as the browser reports it, from a throw-away context; "" when there is no WebGL. */
function rendererName(): string {
  if (typeof document === "undefined") return "";
  try {
    const canvas = document.createElement("canvas");
    const gl = (canvas.getContext("webgl2") ?? canvas.getContext("webgl")) as WebGLRenderingContext | null;
    if (!gl) return "";
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) ?? "");
    gl.getExtension("WEBGL_lose_context")?.loseContext();
    return name;
  } catch {
    return "";
  }
}

/**
 * The quality for this machine. The desktop shell's webview gives pages a
 * made-up renderer name, so there the shell's own judgement decides alone,
 * which also spares the start the throw-away GL context that asking for the
 * name costs. Elsewhere the renderer's name decides.
 */
export function qualityFor(shellSaysSoftware: boolean | undefined, renderer: () => string): RenderQuality {
  const software = shellSaysSoftware ?? isSoftwareRenderer(renderer());
  return software ? softwareQuality : gpuQuality;
}

let chosen: RenderQuality | null = null;

/** The quality for this machine, decided once. */
export function renderQuality(): RenderQuality {
  chosen ??= qualityFor(desktopShell()?.softwareGl, rendererName);
  return chosen;
}
