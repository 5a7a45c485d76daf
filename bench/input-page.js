// Put into the measured page by the input benchmark's first step: notes when
// each typed character and each opened dialog reached the screen, and sets the
// page up for the next measure. Every time is in milliseconds since the epoch,
// as the benchmark notes its key presses and clicks.
(() => {
  if (window.__inputBench) return;
  const now = () => performance.timeOrigin + performance.now();
  const samples = [];
  const waiting = [];
  // The rendering update after the change paints it; a task queued from its
  // animation frame runs once that update is over.
  const notePainted = (kind) =>
    requestAnimationFrame(() =>
      setTimeout(() => {
        samples.push({ kind, paintedAt: now() });
        for (const wake of waiting.splice(0)) wake();
      }, 0),
    );
  // Only what the user typed: the set-up's own changes of a field are no sample.
  document.addEventListener(
    "input",
    (event) => {
      if (event.isTrusted) notePainted(event.target.matches?.(".message-field") ? "chat" : "dialog");
    },
    true,
  );
  let dialogShown = false;
  new MutationObserver(() => {
    const shown = document.querySelector('[role="dialog"][data-kind="tasks"]') !== null;
    if (shown && !dialogShown) notePainted("open");
    dialogShown = shown;
  }).observe(document.body, { childList: true, subtree: true });

  const settle = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const until = async (test, what) => {
    for (let i = 0; i < 200; i++) {
      const found = test();
      if (found) return found;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error(`no ${what}`);
  };
  const typeInto = (input, text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const button = (label) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === label);

  window.__inputBench = {
    /** The sample of the n-th measure (from 1), once there is one. */
    async sample(n) {
      while (samples.length < n) await new Promise((resolve) => waiting.push(resolve));
      return samples[n - 1];
    },
    count: () => samples.length,
    /** Picks an agent through the search palette, back in the cut view, with its chat field focused. */
    async chatReady() {
      if (!document.querySelector(".message-field")) {
        window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true }));
        const search = await until(() => document.querySelector(".search-field"), "search field");
        typeInto(search, "a");
        const agent = await until(
          () => [...document.querySelectorAll(".search-result")].find((r) => r.querySelector(".search-tag")?.textContent === "Agente"),
          "agent among the results",
        );
        agent.click();
        await until(() => document.querySelector(".message-field"), "chat field");
        button("Corte")?.click();
      }
      const field = document.querySelector(".message-field");
      typeInto(field, "");
      field.focus();
      await settle();
      return document.activeElement === field;
    },
    /** Where "Tareas" is, in the page's pixels, with the focus on nothing. */
    async tasksButton() {
      document.activeElement?.blur?.();
      await settle();
      const rect = button("Tareas").getBoundingClientRect();
      return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
    },
    /** The open task dialog's title field, emptied and focused. */
    async dialogFieldReady() {
      const field = await until(() => document.querySelector('[role="dialog"] input[aria-label="Título"]'), "task title field");
      typeInto(field, "");
      field.focus();
      await settle();
      return document.activeElement === field;
    },
    async closeDialog() {
      document.querySelector(".dialog-close")?.click();
      await until(() => !document.querySelector('[role="dialog"]'), "closed dialog");
      await settle();
      return true;
    },
    /** Ends the 3D view's drawing for good: what is left is the same page without 3D. */
    async dropScene() {
      const canvas = document.querySelector("canvas");
      const gl = canvas?.getContext("webgl2") ?? canvas?.getContext("webgl");
      gl?.getExtension("WEBGL_lose_context")?.loseContext();
      await settle();
      return gl ? gl.isContextLost() : false;
    },
  };
})();
