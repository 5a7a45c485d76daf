// What the shell sends back to the page: the answers of its commands, each
// read into its type or refused when it has another shape, and the messages
// it streams to a function the page handed it.

/**
 * Reads one answer of the shell: the value in its type, or undefined when the
 * answer has another shape (the call then fails instead of acting on it).
 */
export type AnswerReader<Answer> = (answer: unknown) => Answer | undefined;

/** For commands that only act: whatever the shell says, there is nothing to read. */
export const nothingToRead: AnswerReader<null> = () => null;

export const aBoolean: AnswerReader<boolean> = (answer) => (typeof answer === "boolean" ? answer : undefined);

/** The labels of the shell's open windows. */
export const windowLabels: AnswerReader<string[]> = (answer) =>
  Array.isArray(answer) && answer.every((label) => typeof label === "string") ? answer : undefined;

/** The answer to a request for notification rights, in the browser's words. */
export const notificationPermission: AnswerReader<NotificationPermission> = (answer) =>
  answer === "granted" || answer === "denied" || answer === "default" ? answer : undefined;

/** A newer version the shell's updater offers. */
export interface PendingUpdate {
  version: string;
  body: string;
  currentVersion: string;
  date: string | null;
  rawJson: unknown;
  /** The shell's handle of this offer, for the installation. */
  rid: number;
}

/** The updater's answer to a check: an offer, or null when no newer version is offered. */
export const pendingUpdateOrNone: AnswerReader<PendingUpdate | null> = (answer) => {
  if (answer === null) return null;
  if (typeof answer !== "object") return undefined;
  const offer = answer as Record<string, unknown>;
  if (typeof offer.version !== "string" || typeof offer.rid !== "number") return undefined;
  return {
    version: offer.version,
    body: typeof offer.body === "string" ? offer.body : "",
    currentVersion: typeof offer.currentVersion === "string" ? offer.currentVersion : "",
    date: typeof offer.date === "string" ? offer.date : null,
    rawJson: offer.rawJson,
    rid: offer.rid,
  };
};

/** What the shell says of the backend it supervises. */
export interface ShellBackendStatus {
  started: boolean;
  running: boolean;
  /** Something the user should know about the backend; the shell gives it once. */
  notice?: string;
}

export const backendStatus: AnswerReader<ShellBackendStatus> = (answer) => {
  if (typeof answer !== "object" || answer === null) return undefined;
  const { started, running, notice } = answer as Record<string, unknown>;
  if (typeof started !== "boolean" || typeof running !== "boolean") return undefined;
  if (notice !== undefined && typeof notice !== "string") return undefined;
  return notice === undefined ? { started, running } : { started, running, notice };
};

/**
 * One message of an update's download and installation, as the updater
 * streams them ("Started" with `data.contentLength`, "Progress" with
 * `data.chunkLength`, "Finished"); read where it is used.
 */
export interface UpdateProgress {
  event?: unknown;
  data?: { contentLength?: unknown; chunkLength?: unknown };
}

/** One press or release of a registered shortcut; read where it is used. */
export interface ShortcutEvent {
  state?: unknown;
}
