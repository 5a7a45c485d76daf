// Checks of values from outside the page, written as small schema values.
// A check tells whether a value has its shape, and the type of what it
// accepts is read off the check (`Infer`): a record's type and its check are
// one text, so a field cannot be added to one and not to the other.

/** Whether a value has the shape of `T`. */
export type Check<T> = (value: unknown) => value is T;

/** The check of a field that may be absent; absent and null mean the same to every reader. */
export type OptionalCheck<T> = Check<T | null | undefined> & { readonly optional: true };

/** The type of what a check accepts. */
export type Infer<C> = C extends Check<infer T> ? T : never;

/** The checks of a record's fields, by name. */
export type FieldChecks = Readonly<Record<string, Check<unknown>>>;

type OptionalNames<F extends FieldChecks> = {
  [K in keyof F]: F[K] extends { readonly optional: true } ? K : never;
}[keyof F];

/** One object type rather than an intersection, so editors and errors show the fields. */
export type Flat<T> = { [K in keyof T]: T[K] } & {};

/** The record whose fields have these checks: an optional check makes an optional field. */
export type ShapeOf<F extends FieldChecks> = Flat<
  { [K in Exclude<keyof F, OptionalNames<F>>]: Infer<F[K]> } & { [K in OptionalNames<F>]?: Infer<F[K]> }
>;

/** A check of a record, with the checks of its fields for code that takes the record apart. */
export type ShapeCheck<F extends FieldChecks> = Check<ShapeOf<F>> & { readonly fields: F };

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const text: Check<string> = (value): value is string => typeof value === "string";

export const bool: Check<boolean> = (value): value is boolean => typeof value === "boolean";

export interface NumberRule {
  integer?: boolean;
  min?: number;
  below?: number;
  /** The largest size either way. */
  largest?: number;
}

/**
 * The one check of every number field: a finite number (JSON reads 1e999 as
 * Infinity, which no field may hold), within the rule's bounds.
 */
export function number(rule: NumberRule = {}): Check<number> {
  const { integer = false, min = -Infinity, below = Infinity, largest = Infinity } = rule;
  return (value): value is number =>
    typeof value === "number" &&
    Number.isFinite(value) &&
    (!integer || Number.isInteger(value)) &&
    value >= min &&
    value < below &&
    Math.abs(value) <= largest;
}

/** One of the given texts. */
export function oneOf<const V extends readonly string[]>(...values: V): Check<V[number]> {
  return (value): value is V[number] => typeof value === "string" && values.includes(value);
}

export function optional<T>(check: Check<T>): OptionalCheck<T> {
  const optionalCheck = (value: unknown): value is T | null | undefined =>
    value === undefined || value === null || check(value);
  return Object.assign(optionalCheck, { optional: true as const });
}

export function listOf<T>(item: Check<T>): Check<readonly T[]> {
  return (value): value is readonly T[] => Array.isArray(value) && value.every(item);
}

/** A record used as a map from any text to values of one kind. */
export function mapOf<T>(entry: Check<T>): Check<Record<string, T>> {
  return (value): value is Record<string, T> => isRecord(value) && Object.values(value).every(entry);
}

/**
 * Whether a value holds no number that is not finite, at any depth: the
 * fields the page keeps without reading them (a record's extra fields, an
 * approval's payload) are never a way in for one either.
 */
export function finiteThroughout(value: unknown): boolean {
  const pending: unknown[] = [value];
  while (pending.length > 0) {
    const next = pending.pop();
    if (typeof next === "number") {
      if (!Number.isFinite(next)) return false;
    } else if (typeof next === "object" && next !== null) {
      for (const inner of Object.values(next)) if (typeof inner !== "string") pending.push(inner);
    }
  }
  return true;
}

/**
 * A record with these fields. Fields the page does not read are kept as they
 * came, but not with a number that is not finite.
 */
export function shape<const F extends FieldChecks>(fields: F): ShapeCheck<F> {
  const names = Object.keys(fields);
  const checks = names.map((name) => fields[name]);
  const check = (value: unknown): value is ShapeOf<F> => {
    if (!isRecord(value)) return false;
    for (let i = 0; i < names.length; i++) if (!checks[i](value[names[i]])) return false;
    for (const name of Object.keys(value)) if (!Object.hasOwn(fields, name) && !finiteThroughout(value[name])) return false;
    return true;
  };
  return Object.assign(check, { fields });
}

/** A record the page keeps whole without reading its fields. */
export const freeRecord: Check<Record<string, unknown>> = (value): value is Record<string, unknown> =>
  isRecord(value) && finiteThroughout(value);
