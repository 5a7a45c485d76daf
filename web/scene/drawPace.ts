/**
 * How often the 3D view may draw, so that what the user does is painted at
 * once even where a frame of the building takes long (GL drawn by the
 * processor): nothing while the window is hidden or a dialog covers the
 * building, a few frames a second while the user types or has a menu open,
 * every animation frame otherwise.
 */
export type DrawPace = "held" | "reduced" | "full";

export const pacing = {
  /** The least time between two frames at the reduced pace. */
  reducedFrameMs: 250,
  /** After a key press the next frame waits this long, so the typed character is painted first… */
  keyQuietMs: 120,
  /** …and the pace stays reduced this long, also when the key took the focus out of the field (Tab, Enter). */
  typingLingerMs: 1000,
} as const;

export interface PaceInputs {
  hidden: boolean;
  dialogOpen: boolean;
  /** A text field, select or menu of the page has the focus. */
  typingFocus: boolean;
  /** Time since the latest key press in a field, select or menu, in ms (Infinity when there was none). */
  sinceKeyMs: number;
}

export function drawPace({ hidden, dialogOpen, typingFocus, sinceKeyMs }: PaceInputs): DrawPace {
  if (hidden || dialogOpen) return "held";
  if (typingFocus || sinceKeyMs < pacing.typingLingerMs) return "reduced";
  return "full";
}

/** How long from now the next frame must wait, in ms; null while no frame may be drawn at all. */
export function waitBeforeDraw(pace: DrawPace, sinceDrawMs: number, sinceKeyMs: number): number | null {
  if (pace === "held") return null;
  if (pace === "full") return 0;
  const byRate = pacing.reducedFrameMs - sinceDrawMs;
  // Keys pressed in a quick run keep putting the frame off, but never past twice the reduced frame time.
  const byKey = Math.min(pacing.keyQuietMs - sinceKeyMs, 2 * pacing.reducedFrameMs - sinceDrawMs);
  return Math.max(0, byRate, byKey);
}
