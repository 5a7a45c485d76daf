// Every shell command the page calls, in one table: the windows whose pages
// call it (the shell must grant it to each of them, and one of its plugins
// must implement it; a unit check reads both from the shell's sources), the
// arguments it takes and how its answer is read. `DesktopShell.call` is the
// only way to call the shell, and it takes only the names of this table.

import {
  aBoolean,
  backendStatus,
  nothingToRead,
  notificationPermission,
  pendingUpdateOrNone,
  windowLabels,
  type AnswerReader,
  type ShortcutEvent,
  type UpdateProgress,
} from "./shellAnswers";

/** The windows of the program, by their labels. */
export type ShellWindow = "main" | "compacto";

/**
 * A call's arguments, as the bridge carries them: a JSON object, in which a
 * function becomes a channel through which the shell sends it messages.
 */
export type ShellArgs = Record<string, unknown>;

export interface ShellCommand<Args extends ShellArgs | undefined, Answer> {
  readonly windows: readonly ShellWindow[];
  readonly answer: AnswerReader<Answer>;
  /** Never set: it only carries the arguments' type. */
  readonly args?: Args;
}

/** Starts an entry of the table: the windows that call the command, then what it takes and answers. */
function calledFrom(...windows: ShellWindow[]) {
  const entry =
    <Args extends ShellArgs | undefined>() =>
    <Answer>(answer: AnswerReader<Answer>): ShellCommand<Args, Answer> => ({ windows, answer });
  return {
    takes: <Args extends ShellArgs>() => ({ answers: entry<Args>() }),
    answers: entry<undefined>(),
  };
}

/** What the page asks of a window it creates. */
export interface NewWindowOptions {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
  alwaysOnTop: boolean;
  resizable: boolean;
}

type WindowLabel = { label: string };

export const shellCommands = {
  // Whether the shell started a backend and whether it still runs, so that
  // each window knows how long to wait for it.
  "plugin:backend|status": calledFrom("main", "compacto").answers(backendStatus),

  // Updates, from the top bar of the main window.
  "plugin:updater|check": calledFrom("main").answers(pendingUpdateOrNone),
  "plugin:updater|download_and_install": calledFrom("main")
    .takes<{ rid: number; onEvent: (progress: UpdateProgress) => void }>()
    .answers(nothingToRead),
  "plugin:process|restart": calledFrom("main").answers(nothingToRead),

  // Start at login, from the setup of the main window.
  "plugin:autostart|is_enabled": calledFrom("main").answers(aBoolean),
  "plugin:autostart|enable": calledFrom("main").answers(nothingToRead),
  "plugin:autostart|disable": calledFrom("main").answers(nothingToRead),

  // The shortcut that brings the main window to the front from anywhere.
  "plugin:global-shortcut|is_registered": calledFrom("main").takes<{ shortcut: string }>().answers(aBoolean),
  "plugin:global-shortcut|register": calledFrom("main")
    .takes<{ shortcuts: string[]; handler: (event: ShortcutEvent) => void }>()
    .answers(nothingToRead),
  "plugin:window|show": calledFrom("main").takes<WindowLabel>().answers(nothingToRead),

  // The compact window: the main window opens it or brings it forward, and
  // the compact window brings the main one forward.
  "plugin:window|get_all_windows": calledFrom("main").answers(windowLabels),
  "plugin:webview|create_webview_window": calledFrom("main")
    .takes<{ options: NewWindowOptions }>()
    .answers(nothingToRead),
  "plugin:window|unminimize": calledFrom("main", "compacto").takes<WindowLabel>().answers(nothingToRead),
  "plugin:window|set_focus": calledFrom("main", "compacto").takes<WindowLabel>().answers(nothingToRead),

  // Notifications: the page's browser-style notifications in every window go
  // through these three; only the main window sends notifications of its own.
  "plugin:notification|is_permission_granted": calledFrom("main", "compacto").answers(aBoolean),
  "plugin:notification|request_permission": calledFrom("main", "compacto").answers(notificationPermission),
  "plugin:notification|notify": calledFrom("main", "compacto")
    .takes<{ options: { title: string; body: string } }>()
    .answers(nothingToRead),
  "plugin:notification|app_in_front": calledFrom("main").answers(aBoolean),
} satisfies Record<string, ShellCommand<ShellArgs | undefined, unknown>>;

export type ShellCommandName = keyof typeof shellCommands;

/** The arguments of a command, or undefined when it takes none. */
export type ShellCommandArgs<C extends ShellCommandName> =
  (typeof shellCommands)[C] extends ShellCommand<infer Args, unknown> ? Args : never;

/** The answer of a command once read. */
export type ShellCommandAnswer<C extends ShellCommandName> =
  (typeof shellCommands)[C] extends ShellCommand<ShellArgs | undefined, infer Answer> ? Answer : never;

/** What a call of the command is given after its name: its arguments, or nothing. */
export type ShellCallArgs<C extends ShellCommandName> =
  ShellCommandArgs<C> extends undefined ? [] : [args: ShellCommandArgs<C>];
