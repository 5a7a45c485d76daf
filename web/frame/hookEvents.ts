// A visitor is a Claude Code session reported through its hooks; the backend
// passes on the name of the hook that fired last. The panel says what that
// moment means instead of the hook's name.

export const hookEventWords: Readonly<Record<string, string>> = {
  SessionStart: "Empezó la sesión",
  UserPromptSubmit: "Recibió un mensaje",
  PreToolUse: "Va a usar una herramienta",
  PermissionRequest: "Pide permiso",
  PostToolUse: "Usó una herramienta",
  PostToolUseFailure: "Falló una herramienta",
  Notification: "Pidió atención",
  SubagentStart: "Empezó un subagente",
  SubagentStop: "Terminó un subagente",
  Stop: "Terminó de responder",
  PreCompact: "Va a resumir la conversación",
  SessionEnd: "Terminó la sesión",
};

/** What the last hook of a visitor's session means; a hook this page has no words for shows its own name. */
export function visitorEventText(hookEvent: string): string {
  return Object.hasOwn(hookEventWords, hookEvent) ? hookEventWords[hookEvent]! : hookEvent;
}
