import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

/**
 * The 3D canvas component registers every class that its `three` import
 * exports as a JSX element, which keeps all of three.js in the bundle.
 * Handing that one module our catalogue of the classes the scene uses as
 * elements instead lets the rest of the library be left out.
 */
function canvasCatalogue(): Plugin {
  const catalogue = fileURLToPath(new URL("./web/scene/threeCatalogue.ts", import.meta.url));
  const canvasModule = /@react-three[\\/]fiber[\\/]dist[\\/]react-three-fiber\.esm\.js$/;
  return {
    name: "niral-canvas-catalogue",
    enforce: "pre",
    resolveId(source, importer) {
      return source === "three" && importer && canvasModule.test(importer) ? catalogue : null;
    },
  };
}

// The shell embeds exactly what lands in dist/: one document, one module
// script and one stylesheet under assets/, and the SVG icon at the root.
// Code splitting stays off so the page is always those four files.
export default defineConfig({
  root: "web",
  publicDir: "public",
  base: "/",
  plugins: [react(), canvasCatalogue()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    modulePreload: false,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
  server: { host: "127.0.0.1" },
  preview: { host: "127.0.0.1" },
});
