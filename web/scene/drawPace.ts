/**
 * How often the 3D view may draw, so that what the user does is painted at
 * once even where a frame of the building takes long (GL drawn by the
 * processor): nothing while the window is hidden or a dialog covers the
 * building, a few frames a second while the user types or has a menu open,
 * every animation frame otherwise.
 */
export type DrawPace = "held" | "reduced" | "full";

export const pacing = {
  /** The least time between two frames at the reduced pace while a field, select or menu has the focus… */
  reducedFrameMs: 250,
  /**
   * …and while keys are being pressed there: a frame of the building drawn by
   * the processor can take a good part of this, and a key pressed meanwhile
   * waits for it.
   */
  typingFrameMs: 1000,
  /** After a key press the next frame waits this long, so that a run of keys is painted before it… */
  keyQuietMs: 300,
  /** …and keys count as being pressed this long, also when the last took the focus out of the field (Tab, Enter). */
  typingLingerMs: 1500,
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
  const frameMs = sinceKeyMs < pacing.typingLingerMs ? pacing.typingFrameMs : pacing.reducedFrameMs;
  const byRate = frameMs - sinceDrawMs;
  // Keys pressed in a quick run keep putting the frame off, but never past twice the frame time.
  const byKey = Math.min(pacing.keyQuietMs - sinceKeyMs, 2 * frameMs - sinceDrawMs);
  return Math.max(0, byRate, byKey);
}
