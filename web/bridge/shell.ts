// The page side of the desktop shell's bridge. Inside the shell a script
// that runs before the page gives it one global object: the window's label,
// `invoke` for shell commands (each checked against the window's permission
// set) and `listen` for shell-to-page events. In a plain browser it is absent.
// The page reaches it only through `desktopShell`, whose `call` takes the
// commands of the page's table and reads their answers.

import {
  shellCommands,
  type ShellCallArgs,
  type ShellCommandAnswer,
  type ShellCommandArgs,
  type ShellCommandName,
} from "./shellCommands";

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

/** The global object the shell's bridge script gives the page, as that script makes it. */
export interface ShellBridge {
  readonly label: string;
  /** The shell's judgement that WebGL is drawn by the processor (no GPU to draw on, or Mesa told so). */
  readonly softwareGl?: boolean;
  /** The user's home folder, as this desktop writes paths. */
  readonly home?: string;
  /** Resolves with the command's answer as the shell sent it, unread. */
  invoke<C extends ShellCommandName>(command: C, args?: ShellCommandArgs<C>): Promise<unknown>;
  listen(event: string, handler: ShellEventHandler): () => void;
}

/** The shell as the page uses it. */
export interface DesktopShell {
  readonly label: string;
  readonly softwareGl?: boolean;
  readonly home?: string;
  /**
   * Calls a command of the page's table and reads its answer; fails with the
   * shell's refusal or failure, or when the answer has another shape.
   */
  call<C extends ShellCommandName>(command: C, ...args: ShellCallArgs<C>): Promise<ShellCommandAnswer<C>>;
  listen(event: string, handler: ShellEventHandler): () => void;
}

export const shellGlobalName = "niralShell";

/** The shell over a bridge object (the page's own, or one a test stands in with). */
export function desktopShellOf(bridge: ShellBridge): DesktopShell {
  return {
    label: bridge.label,
    softwareGl: bridge.softwareGl,
    home: bridge.home,
    async call<C extends ShellCommandName>(command: C, ...args: ShellCallArgs<C>): Promise<ShellCommandAnswer<C>> {
      const answer = await (args.length === 0 ? bridge.invoke(command) : bridge.invoke(command, args[0]));
      const read = (shellCommands[command].answer as (answer: unknown) => ShellCommandAnswer<C> | undefined)(answer);
      if (read === undefined) throw new Error(`unexpected answer to ${command}`);
      return read;
    },
    listen: (event, handler) => bridge.listen(event, handler),
  };
}

export function desktopShell(): DesktopShell | null {
  const candidate = (globalThis as Record<string, unknown>)[shellGlobalName];
  if (typeof candidate !== "object" || candidate === null) return null;
  const bridge = candidate as Partial<ShellBridge>;
  return typeof bridge.invoke === "function" && typeof bridge.listen === "function"
    ? desktopShellOf(bridge as ShellBridge)
    : null;
}

export function insideDesktopShell(): boolean {
  return desktopShell() !== null;
}
