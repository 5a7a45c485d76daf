import { describe, expect, it } from "vitest";
import { gpuQuality, isSoftwareRenderer, qualityFor, softwareQuality } from "./renderQuality";

describe("telling GL drawn by the processor from a GPU", () => {
  const names: [string, boolean][] = [
    ["ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true],
    ["Google SwiftShader", true],
    ["llvmpipe (LLVM 15.0.7, 256 bits)", true],
    ["softpipe", true],
    ["ANGLE (Mesa, llvmpipe (LLVM 16.0.6, 256 bits), OpenGL 4.5)", true],
    ["ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0, D3D11)", true],
    ["ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)", false],
    ["Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false],
    ["AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.7, DRM 3.49)", false],
    ["Apple M1", false],
    ["WebKit WebGL", false],
    ["", false],
  ];
  it.each(names)("%s → %s", (name, software) => {
    expect(isSoftwareRenderer(name)).toBe(software);
  });
});

describe("the quality chosen", () => {
  const unasked = () => {
    throw new Error("the renderer's name was asked for");
  };

  it("follows the desktop shell's judgement alone, since its webview gives pages a made-up renderer name", () => {
    expect(qualityFor(true, unasked)).toBe(softwareQuality);
    expect(qualityFor(false, unasked)).toBe(gpuQuality);
  });

  it("goes by the renderer's name outside the shell", () => {
    expect(qualityFor(undefined, () => "llvmpipe (LLVM 15.0.7, 256 bits)")).toBe(softwareQuality);
    expect(qualityFor(undefined, () => "Mesa Intel(R) UHD Graphics 620 (KBL GT2)")).toBe(gpuQuality);
  });
});
