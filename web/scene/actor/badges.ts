import { palette } from "../palette";

export const toolIcons: Readonly<Record<string, string>> = {
  read: "📄",
  write: "✏️",
  bash: ">_",
  web: "🌐",
  done: "✓",
};

export function toolIcon(tool: string): string {
  return Object.hasOwn(toolIcons, tool) ? toolIcons[tool] : "⚙";
}

export type BadgeKind = "approval" | "error" | "paused" | "thinking" | "tool" | "bubble";

export interface Badge {
  kind: BadgeKind;
  text: string;
}

export interface BadgeStyle {
  color: string;
  background: string;
  shape: "chip" | "bubble";
}

export const badgeStyle: Readonly<Record<BadgeKind, BadgeStyle>> = {
  approval: { color: "#fff", background: palette.warning, shape: "chip" },
  error: { color: "#fff", background: palette.error, shape: "chip" },
  paused: { color: "#fff", background: palette.paused, shape: "chip" },
  thinking: { color: palette.dark, background: "#fff", shape: "chip" },
  tool: { color: palette.dark, background: "#fff", shape: "chip" },
  bubble: { color: palette.dark, background: "#fff", shape: "bubble" },
};

export interface BadgeInputs {
  state: string;
  /** The agent's latest tool use while it is fresh, else null. */
  freshTool: string | null;
  /** The agent's newest message while it is fresh, else null. */
  freshMessage: string | null;
}

/** The one badge over a figure, by priority; a paused agent shows "Zz" even over a fresh tool or message. */
export function chooseBadge({ state, freshTool, freshMessage }: BadgeInputs): Badge | null {
  const paused = state === "paused";
  if (freshTool !== null && !paused) return { kind: "tool", text: toolIcon(freshTool) };
  if (freshMessage !== null && !paused) return { kind: "bubble", text: freshMessage };
  switch (state) {
    case "waiting-approval":
      return { kind: "approval", text: "?" };
    case "error":
      return { kind: "error", text: "!" };
    case "paused":
      return { kind: "paused", text: "Zz" };
    case "thinking":
      return { kind: "thinking", text: "…" };
    default:
      return null;
  }
}
