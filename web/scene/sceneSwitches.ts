// The scene's page switches, read once when the page starts: a switch counts
// when its key is present, whatever its value.
function readSwitch(name: string): boolean {
  if (typeof window === "undefined") return false;
  return new URLSearchParams(window.location.search).has(name);
}

/** Cel-shaded materials instead of the physically based ones. */
export const toonShading = readSwitch("toon");

/** The frame-rate box and the scene's debugging handle. */
export const showFrameRate = readSwitch("fps");

/**
 * The building never rests: every frame is drawn as soon as it may be and
 * draws its shadows, as before the view drew a resting building seldom. Only
 * the benchmark that measures what resting saves uses it.
 */
export const restless = readSwitch("restless");
