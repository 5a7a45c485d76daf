import type { EconomySettings, ModelChoice, Setup } from "./records";
import { roundHalfUp } from "./economy";

const MINUS = "\u2212";

/** Groups digits as the "es" locale does: none in a four-digit number, full stops from five digits on. */
function groupDigits(digits: string): string {
  if (digits.length <= 4) return digits;
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
}

/** A whole number written as the "es" locale writes it: "9999", "12.345", "−3". */
export function formatWholeNumber(value: number): string {
  const rounded = Math.round(value);
  const sign = rounded < 0 ? MINUS : "";
  return `${sign}${groupDigits(String(Math.abs(rounded)))}`;
}

/**
 * Game money as a whole number and the currency: "−12.346 🍌". The sign is
 * taken after rounding, so an amount that rounds to zero never shows "−0".
 */
export function formatMoney(amount: number, settings: Pick<EconomySettings, "currency">): string {
  return `${formatWholeNumber(roundHalfUp(amount))} ${settings.currency}`;
}

function toDate(value: Date | string): Date {
  return typeof value === "string" ? new Date(value) : value;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** The local calendar day "YYYY-MM-DD"; its first seven characters are the month key. Empty for an unreadable time. */
export function dayKey(value: Date | string): string {
  const date = toDate(value);
  if (Number.isNaN(date.getTime())) return "";
  return `${String(date.getFullYear()).padStart(4, "0")}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function monthKey(value: Date | string): string {
  return dayKey(value).slice(0, 7);
}

/** Local clock time on the 24-hour clock, "09:05". Empty for an unreadable time. */
export function formatTime(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

/** A US-dollar cost: "$" and two decimals with a decimal point. */
export function formatUsd(amount: number): string {
  return `$${amount.toFixed(2)}`;
}

/** The last part of a path, split at "\" and "/"; the path itself when nothing is left. */
export function folderName(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part !== "");
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

/** The separator a folder path is written with: "/" for a path that only uses slashes, else "\". */
export function separatorOf(folder: string): "/" | "\\" {
  return folder.includes("/") && !folder.includes("\\") ? "/" : "\\";
}

/** The folder without its trailing separators, then the separator it uses, then the child. */
export function joinFolder(folder: string, child: string): string {
  return folder.replace(/[\\/]+$/, "") + separatorOf(folder) + child;
}

const anthropicModelNames: Record<string, string> = { opus: "Opus", sonnet: "Sonnet", haiku: "Haiku" };

export function modelLabel(model: ModelChoice): string {
  if (model.provider === "anthropic") {
    const name = anthropicModelNames[model.model] ?? model.model;
    return `Claude ${name}`;
  }
  return `Ollama \u00B7 ${model.model}`;
}

export function companyName(setup: Setup | null | undefined): string {
  const name = setup?.companyName?.trim();
  return name ? name : "Mi empresa";
}

/**
 * A text cut to at most `max` characters: a longer one keeps its first
 * `max` − 1 and ends in "…". Counted by code points, so an emoji is never cut
 * in half.
 */
export function truncateText(text: string, max = 140): string {
  const characters = Array.from(text);
  if (characters.length <= max) return text;
  return `${characters.slice(0, max - 1).join("")}…`;
}

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/**
 * The first `max` characters as a reader counts them (grapheme clusters), so
 * an emoji joined from several parts is kept or dropped whole.
 */
export function firstGraphemes(text: string, max: number): string {
  let kept = "";
  let count = 0;
  for (const { segment } of graphemes.segment(text)) {
    if (count === max) break;
    kept += segment;
    count += 1;
  }
  return kept;
}
