// Test builds only (never part of the product): put into every page at
// document start, it notes what the start-up tests and benchmark ask about,
// from inside the page so that nothing depends on when the shell looks:
// - `firstFrameAt`: when the page's first frame with WebGL drawing reached the
//   screen (the animation frame after the first draw call), in milliseconds
//   since the epoch;
// - `sources`: every value the source chip's `data-source` took, in order.
(() => {
  if (window.__niralStartup) return;
  const startup = { firstDrawAt: null, firstFrameAt: null, sources: [] };
  window.__niralStartup = startup;
  const now = () => performance.timeOrigin + performance.now();

  const noteDraw = () => {
    if (startup.firstDrawAt !== null) return;
    startup.firstDrawAt = now();
    requestAnimationFrame(() => {
      startup.firstFrameAt = now();
    });
  };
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
  }

  const noteSource = () => {
    const source = document.querySelector(".chip-source[data-source]")?.dataset.source;
    if (source && startup.sources[startup.sources.length - 1] !== source) startup.sources.push(source);
  };
  new MutationObserver(noteSource).observe(document, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["data-source"],
  });
})();
