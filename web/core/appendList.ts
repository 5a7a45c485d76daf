// Lists that only ever grow at the end (chat lines, the month's economy
// entries). The store gives a new list on every change so views can compare
// by identity; copying the whole list for each appended item would make every
// event cost as much as the list is long. Here the versions of one list share
// one array: a version is its first `length` items, and an append to the
// newest version only pushes. Each version still reads like a plain read-only
// array (indexing, `length`, iteration, every non-mutating array method,
// `Array.isArray`, JSON).

interface Shared<T> {
  items: T[];
  length: number;
  /** The version's own items once they had to be copied out (an older version read as a whole). */
  copy?: T[];
}

const sharedSlot: unique symbol = Symbol("shared");

type Target<T> = T[] & { [sharedSlot]: Shared<T> };

const mutators = new Set<PropertyKey>(["push", "pop", "shift", "unshift", "splice", "sort", "reverse", "fill", "copyWithin"]);

function itemsOf<T>(shared: Shared<T>): T[] {
  if (shared.items.length === shared.length) return shared.items;
  shared.copy ??= shared.items.slice(0, shared.length);
  return shared.copy;
}

function indexOf(key: string): number {
  if (key === "") return -1;
  const n = Number(key);
  return Number.isInteger(n) && n >= 0 && String(n) === key ? n : -1;
}

function refuse(): never {
  throw new TypeError("a list of the store cannot be changed in place");
}

const handler: ProxyHandler<Target<unknown>> = {
  get(target, key) {
    const shared = target[sharedSlot];
    if (key === sharedSlot) return shared;
    if (key === "length") return shared.length;
    if (typeof key === "string") {
      const index = indexOf(key);
      if (index >= 0) return index < shared.length ? shared.items[index] : undefined;
    }
    if (mutators.has(key)) return refuse;
    if (key === "constructor") return Array;
    const member: unknown = Reflect.get(Array.prototype, key);
    if (typeof member !== "function") return member;
    // Array methods run on the version's own plain items, at native speed.
    return (...args: unknown[]) => (member as (...a: unknown[]) => unknown).apply(itemsOf(shared), args);
  },
  has(target, key) {
    const shared = target[sharedSlot];
    if (typeof key === "string") {
      const index = indexOf(key);
      if (index >= 0) return index < shared.length;
    }
    return key === "length" || Reflect.has(Array.prototype, key);
  },
  ownKeys(target) {
    const keys: (string | symbol)[] = [];
    for (let i = 0; i < target[sharedSlot].length; i++) keys.push(String(i));
    keys.push("length");
    return keys;
  },
  getOwnPropertyDescriptor(target, key) {
    const shared = target[sharedSlot];
    if (key === "length") return { value: shared.length, writable: true, enumerable: false, configurable: false };
    if (typeof key !== "string") return undefined;
    const index = indexOf(key);
    if (index < 0 || index >= shared.length) return undefined;
    return { value: shared.items[index], writable: true, enumerable: true, configurable: true };
  },
  set: () => false,
  defineProperty: () => false,
  deleteProperty: () => false,
  setPrototypeOf: () => false,
  preventExtensions: () => false,
};

function wrap<T>(shared: Shared<T>): readonly T[] {
  const target = [] as unknown as Target<T>;
  Object.defineProperty(target, sharedSlot, { value: shared, configurable: true });
  return new Proxy(target, handler as ProxyHandler<Target<T>>) as unknown as readonly T[];
}

/** The list with `item` added at the end; the given list is left as it was. */
export function appended<T>(list: readonly T[], item: T): readonly T[] {
  const shared = (list as Partial<Target<T>>)[sharedSlot];
  if (shared && shared.items.length === shared.length) {
    shared.items.push(item);
    return wrap({ items: shared.items, length: shared.length + 1 });
  }
  // A plain list, or an older version that something already grew past: start a list of its own.
  const items = Array.from(list);
  items.push(item);
  return wrap({ items, length: items.length });
}
