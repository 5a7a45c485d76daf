// Test builds only (never part of the product): put into every page at
// document start, it notes what the start-up tests and benchmark ask about,
// from inside the page so that nothing depends on when the shell looks:
// - `firstFrameAt`: when the page's first frame with WebGL drawing reached the
//   screen (the animation frame after the first draw call), in milliseconds
//   since the epoch;
// - `sources`: every value the source chip's `data-source` took, in order;
// - `loadedAt`: when the document's scripts had run (DOMContentLoaded);
// - `glMs` and `programs`: time spent in the GL calls that compile and link
//   shader programs, and how many programs were linked, up to the first frame;
// - `updateLabels`: every text the update button showed, in order (null while
//   there is none); a test may start the list afresh;
// - `console`: every console warning and error, uncaught error and unhandled
//   rejection, as "warn …", "error …", "uncaught …" lines.
// `window.__niralTestStorage` (set by the probe before this script when a test
// asks for it) is put into local storage before the page's own script reads it.
(() => {
  if (window.__niralStartup) return;
  const startup = {
    firstDrawAt: null,
    firstFrameAt: null,
    loadedAt: null,
    glMs: 0,
    programs: 0,
    sources: [],
    updateLabels: [],
    console: [],
  };
  window.__niralStartup = startup;
  for (const [key, value] of Object.entries(window.__niralTestStorage ?? {})) localStorage.setItem(key, value);

  const text = (value) => (value instanceof Error ? `${value.name}: ${value.message}` : String(value));
  for (const level of ["warn", "error"]) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      startup.console.push(`${level} ${args.map(text).join(" ")}`);
      original(...args);
    };
  }
  window.addEventListener("error", (event) => startup.console.push(`uncaught ${text(event.error ?? event.message)}`));
  window.addEventListener("unhandledrejection", (event) => startup.console.push(`uncaught ${text(event.reason)}`));
  const now = () => performance.timeOrigin + performance.now();

  const noteDraw = () => {
    if (startup.firstDrawAt !== null) return;
    startup.firstDrawAt = now();
    requestAnimationFrame(() => {
      startup.firstFrameAt = now();
    });
  };
  document.addEventListener("DOMContentLoaded", () => {
    startup.loadedAt = now();
  });

  const draws = ["drawArrays", "drawElements", "drawArraysInstanced", "drawElementsInstanced", "drawRangeElements"];
  for (const context of [window.WebGL2RenderingContext, window.WebGLRenderingContext]) {
    if (!context) continue;
    for (const name of draws) {
      const original = context.prototype[name];
      if (typeof original !== "function") continue;
      context.prototype[name] = function (...args) {
        noteDraw();
        return original.apply(this, args);
      };
    }
    // A driver may compile lazily, so the first query of a status pays too.
    for (const name of ["compileShader", "linkProgram", "getShaderParameter", "getProgramParameter"]) {
      const original = context.prototype[name];
      if (typeof original !== "function") continue;
      context.prototype[name] = function (...args) {
        if (startup.firstFrameAt !== null) return original.apply(this, args);
        const began = performance.now();
        try {
          return original.apply(this, args);
        } finally {
          startup.glMs += performance.now() - began;
          if (name === "linkProgram") startup.programs += 1;
        }
      };
    }
  }

  const noteSource = () => {
    const source = document.querySelector(".chip-source[data-source]")?.dataset.source;
    if (source && startup.sources[startup.sources.length - 1] !== source) startup.sources.push(source);
  };
  const noteUpdateLabel = () => {
    const label = document.querySelector("button.update")?.textContent ?? null;
    if (startup.updateLabels[startup.updateLabels.length - 1] !== label) startup.updateLabels.push(label);
  };
  new MutationObserver(() => {
    noteSource();
    noteUpdateLabel();
  }).observe(document, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
    attributeFilter: ["data-source"],
  });
})();
