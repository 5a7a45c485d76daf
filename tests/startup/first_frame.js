// Test builds only (never part of the product): put into every page at
// document start, it notes when the page's first frame with WebGL drawing
// reached the screen, as milliseconds since the epoch: the animation frame
// after the first draw call.
(() => {
  if (window.__niralStartup) return;
  const startup = { firstDrawAt: null, firstFrameAt: null };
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
})();
