// Maps from outside ids (records, accounts, agents) to values. Ids come from
// the backend, so any text is a valid id, including the names that plain
// objects inherit ("constructor", "toString", "__proto__"): every map here has
// no prototype, so a lookup never finds an inherited member and an id
// "__proto__" is an ordinary key.
//
// The store replaces a map on every change so views can compare by identity.
// Copying a large map for each change would make every event cost as much as
// the map is big, so once a map grows past `sharedFrom` entries it becomes a
// shared map: each version still reads like a plain record, but one change
// costs the same whatever the size (see `sharedVersion`).

export type KeyedMap<T> = Readonly<Record<string, T>>;

/** From this many entries on, a changed map shares its entries with the version before it. */
export const sharedFrom = 64;

/** A new empty map without inherited keys. */
export function emptyMap<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>;
}

/** The value held under `key`, never an inherited member. */
export function heldValue<T>(map: KeyedMap<T>, key: string): T | undefined {
  const version = sharedVersionOf(map);
  if (version) return reroot(version).get(key);
  return Object.hasOwn(map, key) ? map[key] : undefined;
}

/** The values of a map, without going through the record interface of a shared map. */
export function valuesOf<T>(map: KeyedMap<T>): Iterable<T> {
  const version = sharedVersionOf(map);
  return version ? reroot(version).values() : Object.values(map);
}

/** A map of the given entries; a later entry with the same key replaces an earlier one. */
export function mapOfEntries<T>(entries: Iterable<readonly [string, T]>): KeyedMap<T> {
  const map = new Map<string, T>();
  for (const [key, value] of entries) map.set(key, value);
  return fromMap(map);
}

/** The map with `key` set to `value`; the same map when it already holds that very value. */
export function withEntry<T>(map: KeyedMap<T>, key: string, value: T): KeyedMap<T> {
  const version = sharedVersionOf(map);
  if (version) {
    const entries = reroot(version);
    if (entries.get(key) === value && entries.has(key)) return map;
    return wrap(change(version, key, value));
  }
  if (Object.hasOwn(map, key) && map[key] === value) return map;
  if (countReaches(map, sharedFrom)) return wrap(change(new Version(toMap(map)), key, value));
  const next = copyOf(map);
  next[key] = value;
  return next;
}

/** The map without `key`; the same map when it does not hold it. */
export function withoutEntry<T>(map: KeyedMap<T>, key: string): KeyedMap<T> {
  if (!Object.hasOwn(map, key)) return map;
  const version = sharedVersionOf(map);
  if (version) return wrap(change(version, key, absent));
  const next = copyOf(map);
  delete next[key];
  return next;
}

/** Keeps only the entries that pass; the same map when all pass. */
export function filterEntries<T>(map: KeyedMap<T>, keep: (key: string, value: T) => boolean): KeyedMap<T> {
  const kept = Object.entries(map).filter(([key, value]) => keep(key, value));
  return kept.length === Object.keys(map).length ? map : mapOfEntries(kept);
}

/**
 * The keys that may hold other values in `newer` than in `older`, two
 * versions of one shared map: every key changed on the way from one to the
 * other (a key changed and changed back included), found without reading
 * either version. Undefined when they are not versions of one shared map or
 * more than `limit` changes lie between them; the caller then compares them
 * whole.
 */
export function changedKeys<T>(older: KeyedMap<T>, newer: KeyedMap<T>, limit: number): Set<string> | undefined {
  const from = sharedVersionOf(older);
  const to = sharedVersionOf(newer);
  if (!from || !to) return undefined;
  // Every version leads to the one that holds the entries; the changes between
  // two versions are those on their two ways there, up to where the ways meet.
  const fromWay = wayToEntries(from, limit);
  if (!fromWay) return undefined;
  const met = new Map(fromWay.versions.map((version, step) => [version, step]));
  const keys = new Set<string>();
  let node = to;
  for (let steps = 0; !met.has(node); steps++) {
    if (node.data instanceof Map || steps >= limit) return undefined;
    keys.add(node.data.key);
    node = node.data.next;
  }
  for (const key of fromWay.keys.slice(0, met.get(node))) keys.add(key);
  return keys;
}

/** The versions from `version` to the one holding the entries (both included), and the key each step changes. */
function wayToEntries<T>(version: Version<T>, limit: number): { versions: Version<T>[]; keys: string[] } | undefined {
  const versions = [version];
  const keys: string[] = [];
  let node = version;
  while (!(node.data instanceof Map)) {
    if (keys.length >= limit) return undefined;
    keys.push(node.data.key);
    node = node.data.next;
    versions.push(node);
  }
  return { versions, keys };
}

function copyOf<T>(map: KeyedMap<T>): Record<string, T> {
  const next = emptyMap<T>();
  for (const key of Object.keys(map)) next[key] = map[key];
  return next;
}

function countReaches(map: object, limit: number): boolean {
  let count = 0;
  for (const _key in map) if (++count >= limit) return true;
  return false;
}

function toMap<T>(map: KeyedMap<T>): Map<string, T> {
  const entries = new Map<string, T>();
  for (const key of Object.keys(map)) entries.set(key, map[key]);
  return entries;
}

function fromMap<T>(entries: Map<string, T>): KeyedMap<T> {
  if (entries.size >= sharedFrom) return wrap(new Version(entries));
  const map = emptyMap<T>();
  for (const [key, value] of entries) map[key] = value;
  return map;
}

// Shared maps. All versions of one map share one Map of entries, which always
// holds the contents of one version (the root); every other version holds the
// one change that leads from it to a newer version. Reading a version moves
// the root to it by undoing or redoing the changes in between, so reading the
// newest version costs nothing extra and reading the one before it (as the
// event routing does with the state before an event) costs one step.

const absent: unique symbol = Symbol("absent");
type Slot<T> = T | typeof absent;

interface Change<T> {
  key: string;
  value: Slot<T>;
  next: Version<T>;
}

class Version<T> {
  constructor(public data: Map<string, T> | Change<T>) {}
}

function reroot<T>(version: Version<T>): Map<string, T> {
  if (version.data instanceof Map) return version.data;
  const path: Version<T>[] = [];
  let node = version;
  while (!(node.data instanceof Map)) {
    path.push(node);
    node = node.data.next;
  }
  const entries = node.data;
  for (let i = path.length - 1; i >= 0; i--) {
    const older = path[i];
    const step = older.data as Change<T>;
    const current: Slot<T> = entries.has(step.key) ? (entries.get(step.key) as T) : absent;
    if (step.value === absent) entries.delete(step.key);
    else entries.set(step.key, step.value);
    step.next.data = { key: step.key, value: current, next: older };
    older.data = entries;
  }
  return entries;
}

function change<T>(version: Version<T>, key: string, value: Slot<T>): Version<T> {
  const entries = reroot(version);
  const newer = new Version<T>(entries);
  version.data = { key, value: entries.has(key) ? (entries.get(key) as T) : absent, next: newer };
  if (value === absent) entries.delete(key);
  else entries.set(key, value);
  return newer;
}

const versionSlot: unique symbol = Symbol("version");

class Target<T> {
  readonly [versionSlot]: Version<T>;
  constructor(version: Version<T>) {
    this[versionSlot] = version;
  }
}

function sharedVersionOf<T>(map: KeyedMap<T>): Version<T> | undefined {
  return (map as unknown as Partial<Target<T>>)[versionSlot];
}

const readOnly = () => false;

// A shared version reads like a record without a prototype: lookups, `in`,
// `Object.hasOwn`, `Object.keys`/`values`/`entries`, spreading and JSON all
// see its entries; writes are refused.
const sharedHandler: ProxyHandler<Target<unknown>> = {
  get(target, key) {
    if (key === versionSlot) return target[versionSlot];
    if (typeof key !== "string") return undefined;
    return reroot(target[versionSlot]).get(key);
  },
  has: (target, key) => typeof key === "string" && reroot(target[versionSlot]).has(key),
  ownKeys: (target) => [...reroot(target[versionSlot]).keys()],
  getOwnPropertyDescriptor(target, key) {
    if (typeof key !== "string") return undefined;
    const entries = reroot(target[versionSlot]);
    if (!entries.has(key)) return undefined;
    return { value: entries.get(key), writable: true, enumerable: true, configurable: true };
  },
  getPrototypeOf: () => null,
  set: readOnly,
  defineProperty: readOnly,
  deleteProperty: readOnly,
  setPrototypeOf: readOnly,
  preventExtensions: readOnly,
};

function wrap<T>(version: Version<T>): KeyedMap<T> {
  return new Proxy(new Target(version), sharedHandler as ProxyHandler<Target<T>>) as unknown as KeyedMap<T>;
}
