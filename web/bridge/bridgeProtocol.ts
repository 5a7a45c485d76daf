// The shell's two document-start scripts and what passes between them, typed
// here so that both scripts (platform/bridge_page.js in the page's world,
// platform/bridge_relay.js in the bridge's own world) are checked with the
// page. Each script is a function of its settings; the shell calls it with
// them as JSON.

/** What the shell gives the page's bridge script for one window. */
export interface PageBridgeSettings {
  label: string;
  /** Whether WebGL is drawn by the processor. */
  softwareGl: boolean;
  /** The user's home folder. */
  home: string;
  /** The key that stands for a function passed as an argument: `{[channelKey]: id}`. */
  channelKey: string;
}

/** What the shell gives the relay script. */
export interface RelaySettings {
  /** The script-message handler that carries calls to the shell. */
  handler: string;
  /** The largest call, as JSON text, that the shell takes. */
  callLimit: number;
  /** The failure a larger call is answered with. */
  tooLargeMessage: string;
}

/** A call, as the page's script hands it to the relay: the JSON text of this is the detail of "niral:bridge-call". */
export interface BridgeCall {
  /** Comes first in the JSON text, so that the relay finds it in a call too large to parse. */
  id: number;
  command: string;
  args: unknown;
  page: string;
}

/**
 * What became of one call: the shell's answer as JSON text (empty for none),
 * or the failure's message and, when the failure names its cause, that cause.
 */
export type BridgeOutcome = { ok: true; text: string } | { ok: false; error: string; code?: string };

/** The relay's answer to one call: the JSON text of this is the detail of "niral:bridge-reply". */
export type BridgeReply = BridgeOutcome & { id: number };

/**
 * What the shell calls in the page to hand on an event (`key` its name) or a
 * message of a channel (`key` its number; `page` the page load it is meant for).
 */
export type ShellDelivery = (kind: "event" | "channel", key: string | number, payload: unknown, page?: string) => void;
