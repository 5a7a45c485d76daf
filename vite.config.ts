import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The shell embeds exactly what lands in dist/: one document, one module
// script and one stylesheet under assets/, and the SVG icon at the root.
// Code splitting stays off so the page is always those four files.
export default defineConfig({
  root: "web",
  publicDir: "public",
  base: "/",
  plugins: [react()],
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
