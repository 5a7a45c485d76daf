/** The page's query switches; a switch counts when its key is present, whatever its value. */
export interface PageSwitches {
  looks: boolean;
  compact: boolean;
  sim: boolean;
  perf: boolean;
  toon: boolean;
  fps: boolean;
}

export function readSwitches(search: string): PageSwitches {
  const params = new URLSearchParams(search);
  return {
    looks: params.has("looks"),
    compact: params.has("compact"),
    sim: params.has("sim"),
    perf: params.has("perf"),
    toon: params.has("toon"),
    fps: params.has("fps"),
  };
}

export type PageView = "looks" | "compact" | "app";

/** The one view a page shows: the looks gallery wins over the compact view. */
export function chooseView(switches: PageSwitches): PageView {
  if (switches.looks) return "looks";
  if (switches.compact) return "compact";
  return "app";
}
