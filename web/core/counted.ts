// Words that go with a count agree with it: "1 agente", "0 agentes",
// "2 agentes". Spanish takes the singular for exactly one and the plural for
// every other number, zero included.

import { formatWholeNumber } from "./format";

/** The form of a word (or a verb) that agrees with `count`: `one` for exactly 1, else `many`. */
export function countForm(count: number, one: string, many: string): string {
  return count === 1 ? one : many;
}

/** The count as the page writes numbers, then the word in the form that agrees with it: "12.345 agentes". */
export function counted(count: number, one: string, many: string): string {
  return `${formatWholeNumber(count)} ${countForm(count, one, many)}`;
}
