// The page side of the desktop shell's bridge. Inside the shell a script
// that runs before the page gives it one global object: the window's label,
// `invoke` for shell commands (each checked against the window's permission
// set) and `listen` for shell-to-page events. In a plain browser it is absent.

export interface ShellEvent {
  event: string;
  payload: unknown;
}

export type ShellEventHandler = (event: ShellEvent) => void;

/**
 * How a shell call fails: with the shell's message as text, or, when the
 * failure names its cause, with an Error whose `code` is that cause (the
 * message then is the shell's English detail, for the log).
 */
export interface ShellFailure extends Error {
  code: string;
}

/** The cause a failed shell call names, or null when it names none. */
export function shellFailureCode(error: unknown): string | null {
  if (!(error instanceof Error)) return null;
  const code = (error as Partial<ShellFailure>).code;
  return typeof code === "string" ? code : null;
}

export interface DesktopShell {
  readonly label: string;
  /** The shell's judgement that WebGL is drawn by the processor (no GPU to draw on, or Mesa told so). */
  readonly softwareGl?: boolean;
  /** The user's home folder, as this desktop writes paths. */
  readonly home?: string;
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: ShellEventHandler): () => void;
}

export const shellGlobalName = "niralShell";

export function desktopShell(): DesktopShell | null {
  const candidate = (globalThis as Record<string, unknown>)[shellGlobalName];
  if (typeof candidate !== "object" || candidate === null) return null;
  const shell = candidate as Partial<DesktopShell>;
  return typeof shell.invoke === "function" && typeof shell.listen === "function" ? (shell as DesktopShell) : null;
}

export function insideDesktopShell(): boolean {
  return desktopShell() !== null;
}
