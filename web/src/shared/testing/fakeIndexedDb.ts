// An in-memory stand-in for the part of IndexedDB the browser store uses, since jsdom has none.
// It follows the browser's rules where the store depends on them: a transaction stays active
// while the code that made it runs and while a request's handler and the microtasks it queues
// run, and commits by itself once it is inactive with nothing pending; a failed request or a
// throwing handler aborts it and drops all of its changes; an upgrade is one transaction that
// either lands whole or leaves the old database as it was. Transactions of one database run one
// at a time in the order they were made, across every connection, which is stricter than a
// browser but what the store's tests lean on. Everything runs on the microtask queue, so a page
// test settles it by letting microtasks pass and fake timers never hold it up: each step is one
// microtask, and a transaction counts as inactive once `idleHops` microtasks have passed since
// its last handler ran (the browser's "the handler's microtasks have drained"), or at once when
// its code calls commit().
// For tests of interrupted work the fake can "kill the browser" after a given number of requests
// and start again over what had been committed.

type Key = number | string | Key[];
type KeyPath = string | string[];
type Handler = ((this: unknown, event: FakeEvent) => unknown) | null;

// Captured before any test installs fake timers, so `idle()` and reported errors still run.
const realSetImmediate = globalThis.setImmediate;
const realSetTimeout = globalThis.setTimeout;
/** Microtasks after a handler (or the code that made a transaction) before it counts as idle. */
export const idleHops = 20;

/** Runs `run` after `hops` turns of the microtask queue. */
const afterHops = (hops: number, run: () => void): void => {
  let left = hops;
  const hop = (): void => {
    left -= 1;
    if (left <= 0) run();
    else queueMicrotask(hop);
  };
  queueMicrotask(hop);
};

const nextTask = (run: () => void): void => {
  if (typeof realSetImmediate === "function") realSetImmediate(run);
  else realSetTimeout(run, 0);
};

const failure = (name: string, message: string) => new DOMException(message, name);
const quotaExceeded = () => failure("QuotaExceededError", "The quota has been exceeded.");
const aborted = () => failure("AbortError", "The transaction was aborted.");

// ---- Keys, key paths and key ranges ----

/** `value` as a key, or undefined when it is not one (only numbers, strings and their arrays). */
function toKey(value: unknown): Key | undefined {
  if (typeof value === "number") return Number.isNaN(value) ? undefined : value;
  if (typeof value === "string") return value;
  if (Array.isArray(value)) {
    const keys = value.map(toKey);
    return keys.every((key) => key !== undefined) ? (keys as Key[]) : undefined;
  }
  return undefined;
}

function requiredKey(value: unknown): Key {
  const key = toKey(value);
  if (key === undefined) throw failure("DataError", "The value is not a valid key.");
  return key;
}

const typeRank = (key: Key) => (typeof key === "number" ? 0 : typeof key === "string" ? 1 : 2);

/** IndexedDB's order: numbers, then strings by UTF-16 code units, then arrays item by item. */
function compareKeys(a: Key, b: Key): number {
  const byType = typeRank(a) - typeRank(b);
  if (byType !== 0) return Math.sign(byType);
  if (Array.isArray(a) && Array.isArray(b)) {
    for (let i = 0; i < Math.min(a.length, b.length); i += 1) {
      const byItem = compareKeys(a[i] as Key, b[i] as Key);
      if (byItem !== 0) return byItem;
    }
    return Math.sign(a.length - b.length);
  }
  // Both numbers or both strings; `<` on strings compares code units.
  return (a as string) < (b as string) ? -1 : (a as string) > (b as string) ? 1 : 0;
}

const identifierPath = /^[A-Za-z_$][\w$]*(\.[A-Za-z_$][\w$]*)*$/;

function checkKeyPath(path: KeyPath): void {
  const parts = Array.isArray(path) ? path : [path];
  const valid = Array.isArray(path)
    ? path.length > 0 && parts.every((part) => identifierPath.test(part))
    : path === "" || identifierPath.test(path);
  if (!valid) throw failure("SyntaxError", `Not a valid key path: ${JSON.stringify(path)}.`);
}

/** The key `path` picks out of `value`, or undefined when it is missing or not a valid key. */
function keyAt(value: unknown, path: KeyPath): Key | undefined {
  if (Array.isArray(path)) {
    const keys = path.map((part) => keyAt(value, part));
    return keys.every((key) => key !== undefined) ? (keys as Key[]) : undefined;
  }
  let at = value;
  for (const part of path === "" ? [] : path.split(".")) {
    if (at === null || typeof at !== "object" || !Object.hasOwn(at, part)) return undefined;
    at = (at as Record<string, unknown>)[part];
  }
  return toKey(at);
}

/** The browser's IDBKeyRange, as far as the store needs it; installed where there is none. */
export class FakeKeyRange {
  private constructor(
    readonly lower: Key | undefined,
    readonly upper: Key | undefined,
    readonly lowerOpen: boolean,
    readonly upperOpen: boolean,
  ) {}

  static only(value: unknown): FakeKeyRange {
    const key = requiredKey(value);
    return new FakeKeyRange(key, key, false, false);
  }

  static lowerBound(lower: unknown, open = false): FakeKeyRange {
    return new FakeKeyRange(requiredKey(lower), undefined, open, true);
  }

  static upperBound(upper: unknown, open = false): FakeKeyRange {
    return new FakeKeyRange(undefined, requiredKey(upper), true, open);
  }

  static bound(lower: unknown, upper: unknown, lowerOpen = false, upperOpen = false) {
    const [low, high] = [requiredKey(lower), requiredKey(upper)];
    const order = compareKeys(low, high);
    if (order > 0 || (order === 0 && (lowerOpen || upperOpen))) {
      throw failure("DataError", "The lower bound is above the upper bound.");
    }
    return new FakeKeyRange(low, high, lowerOpen, upperOpen);
  }

  includes(value: unknown): boolean {
    const key = requiredKey(value);
    if (this.lower !== undefined) {
      const order = compareKeys(key, this.lower);
      if (order < 0 || (order === 0 && this.lowerOpen)) return false;
    }
    if (this.upper !== undefined) {
      const order = compareKeys(key, this.upper);
      if (order > 0 || (order === 0 && this.upperOpen)) return false;
    }
    return true;
  }
}

/** A query as a range: a key stands for the range of that key alone. */
function rangeOf(query: unknown): FakeKeyRange {
  return query instanceof FakeKeyRange ? query : FakeKeyRange.only(query);
}

const optionalRange = (query: unknown) => (query == null ? null : rangeOf(query));

function checkCount(count: number | undefined): number {
  if (count === undefined) return Infinity;
  if (!Number.isInteger(count) || count < 0) throw new TypeError("count must be a whole number");
  return count === 0 ? Infinity : count;
}

// ---- Stored state ----

/** One row of a store or index listing: the key it is listed by, its record's key and value. */
interface Entry {
  key: Key;
  primaryKey: Key;
  value: unknown;
}

/** A record as stored, listed by its own key; the value is a private copy, never handed out. */
interface StoredRecord extends Entry {
  /** The length of the value's JSON, what the quota counts. */
  size: number;
}

interface IndexState {
  keyPath: KeyPath;
  unique: boolean;
  /** Kept in order as records change, so that a lookup is a binary search. */
  entries: Entry[];
}

interface StoreState {
  keyPath: KeyPath | null;
  indexes: Map<string, IndexState>;
  /** In key order. */
  records: StoredRecord[];
}

interface DatabaseState {
  version: number;
  /** The sizes of all records, kept as it goes so that a put checks the quota at once. */
  size: number;
  stores: Map<string, StoreState>;
}

/** A copy a transaction may change; entries are replaced, never changed, so they are shared. */
function copyState(state: DatabaseState): DatabaseState {
  const stores = [...state.stores].map(([name, store]): [string, StoreState] => {
    const indexes = [...store.indexes].map(([index, { keyPath, unique, entries }]) => {
      return [index, { keyPath, unique, entries: entries.slice() }] as const;
    });
    return [name, { ...store, indexes: new Map(indexes), records: store.records.slice() }];
  });
  return { version: state.version, size: state.size, stores: new Map(stores) };
}

type Position = Pick<Entry, "key" | "primaryKey">;

/** Stores and indexes list by key, then by primary key. */
const compareEntries = (a: Position, b: Position) =>
  compareKeys(a.key, b.key) || compareKeys(a.primaryKey, b.primaryKey);

/** The first position in the sorted `entries` where `before` stops holding. */
function firstPast(entries: Entry[], before: (entry: Entry) => boolean): number {
  let [low, high] = [0, entries.length];
  while (low < high) {
    const middle = (low + high) >> 1;
    if (before(entries[middle] as Entry)) low = middle + 1;
    else high = middle;
  }
  return low;
}

function locate(records: StoredRecord[], key: Key): { at: number; found: boolean } {
  const at = firstPast(records, (record) => compareKeys(record.key, key) < 0);
  const here = records[at];
  return { at, found: here !== undefined && compareKeys(here.key, key) === 0 };
}

/** Where the entries in `range` start and end in the sorted `entries`. */
function bounds(entries: Entry[], range: FakeKeyRange | null): [number, number] {
  const { lower, upper, lowerOpen, upperOpen } = range ?? {};
  const start =
    lower === undefined
      ? 0
      : firstPast(entries, (entry) => compareKeys(entry.key, lower) < (lowerOpen ? 1 : 0));
  const end =
    upper === undefined
      ? entries.length
      : firstPast(entries, (entry) => compareKeys(entry.key, upper) < (upperOpen ? 0 : 1));
  return [start, Math.max(start, end)];
}

function inRange(entries: Entry[], range: FakeKeyRange | null): Entry[] {
  return entries.slice(...bounds(entries, range));
}

/** A record's row in an index; none when its value has no valid key at the index's key path. */
function indexEntry(index: IndexState, record: Entry): Entry | undefined {
  const key = keyAt(record.value, index.keyPath);
  return key === undefined ? undefined : { key, primaryKey: record.key, value: record.value };
}

function addToIndex(index: IndexState, record: Entry): void {
  const entry = indexEntry(index, record);
  if (!entry) return;
  index.entries.splice(
    firstPast(index.entries, (other) => compareEntries(other, entry) < 0),
    0,
    entry,
  );
}

function removeFromIndex(index: IndexState, record: Entry): void {
  const entry = indexEntry(index, record);
  if (!entry) return;
  index.entries.splice(
    firstPast(index.entries, (other) => compareEntries(other, entry) < 0),
    1,
  );
}

/** An index over the records there are; the caller checks a unique one for repeated keys. */
function buildIndex(store: StoreState, keyPath: KeyPath, unique: boolean): IndexState {
  const index: IndexState = { keyPath, unique, entries: [] };
  index.entries = store.records
    .flatMap((record) => indexEntry(index, record) ?? [])
    .sort(compareEntries);
  return index;
}

const sizeOf = (value: unknown) => (JSON.stringify(value) as string | undefined)?.length ?? 0;

/** Stores `value` under `key`, checking the unique indexes and the quota first. */
function storeRecord(
  db: DatabaseState,
  store: StoreState,
  key: Key,
  value: unknown,
  noOverwrite: boolean,
  quota: number,
): void {
  const { at, found } = locate(store.records, key);
  const old = found ? store.records[at] : undefined;
  if (old && noOverwrite) throw failure("ConstraintError", "A record with this key exists.");
  for (const [name, index] of store.indexes) {
    const indexKey = index.unique ? keyAt(value, index.keyPath) : undefined;
    if (indexKey === undefined) continue;
    const holder = index.entries[firstPast(index.entries, (e) => compareKeys(e.key, indexKey) < 0)];
    // The record this one replaces does not count against it.
    if (holder && compareKeys(holder.key, indexKey) === 0 && compareKeys(holder.primaryKey, key)) {
      throw failure("ConstraintError", `The unique index ${name} already holds this key.`);
    }
  }
  const record: StoredRecord = { key, primaryKey: key, value, size: sizeOf(value) };
  const total = db.size - (old?.size ?? 0) + record.size;
  if (total > quota) throw quotaExceeded();
  store.records.splice(at, old ? 1 : 0, record);
  for (const index of store.indexes.values()) {
    if (old) removeFromIndex(index, old);
    addToIndex(index, record);
  }
  db.size = total;
}

function removeRecords(db: DatabaseState, store: StoreState, range: FakeKeyRange | null): void {
  const [start, end] = bounds(store.records, range);
  const removed = store.records.splice(start, end - start);
  for (const index of store.indexes.values()) {
    if (store.records.length === 0) index.entries = [];
    else for (const record of removed) removeFromIndex(index, record);
  }
  db.size -= removed.reduce((sum, record) => sum + record.size, 0);
}

// ---- Events ----

export class FakeEvent {
  target: unknown = null;
  currentTarget: unknown = null;
  defaultPrevented = false;
  stopped = false;
  readonly oldVersion?: number;
  readonly newVersion?: number | null;

  constructor(
    readonly type: string,
    readonly bubbles = false,
    readonly cancelable = false,
    versions?: { oldVersion: number; newVersion: number | null },
  ) {
    Object.assign(this, versions);
  }

  preventDefault(): void {
    if (this.cancelable) this.defaultPrevented = true;
  }

  stopPropagation(): void {
    this.stopped = true;
  }
}

class FakeEventTarget {
  private readonly listeners = new Map<string, Set<Handler>>();

  addEventListener(type: string, listener: Handler): void {
    const set = this.listeners.get(type) ?? new Set();
    this.listeners.set(type, set.add(listener));
  }

  removeEventListener(type: string, listener: Handler): void {
    this.listeners.get(type)?.delete(listener);
  }

  handlers(type: string): Handler[] {
    const own = (this as unknown as Record<string, Handler>)[`on${type}`];
    return [...(typeof own === "function" ? [own] : []), ...(this.listeners.get(type) ?? [])];
  }
}

/**
 * Fires `event` along `path` (the target, then where it bubbles to) and answers whether a
 * handler threw. Where the caller does not turn a throw into an abort, the error is reported as
 * the browser does, outside the fake's own flow.
 */
function dispatch(event: FakeEvent, path: FakeEventTarget[], reportThrow = true): boolean {
  let threw = false;
  event.target = path[0];
  for (const target of path) {
    event.currentTarget = target;
    for (const handler of target.handlers(event.type)) {
      try {
        handler?.call(target, event);
      } catch (error) {
        threw = true;
        if (reportThrow) {
          nextTask(() => {
            throw error;
          });
        }
      }
    }
    if (event.stopped || !event.bubbles) break;
  }
  return threw;
}

// ---- Requests ----

class FakeRequest extends FakeEventTarget {
  onsuccess: Handler = null;
  onerror: Handler = null;
  readyState: "pending" | "done" = "pending";
  private outcome: { result: unknown; error: DOMException | null } = {
    result: undefined,
    error: null,
  };

  constructor(
    readonly source: unknown,
    public transaction: FakeTransaction | null,
  ) {
    super();
  }

  get result(): unknown {
    if (this.readyState === "pending") throw failure("InvalidStateError", "Not done yet.");
    return this.outcome.result;
  }

  get error(): DOMException | null {
    if (this.readyState === "pending") throw failure("InvalidStateError", "Not done yet.");
    return this.outcome.error;
  }

  settle(result: unknown): void {
    this.readyState = "done";
    this.outcome = { result, error: null };
  }

  fail(error: DOMException): void {
    this.readyState = "done";
    this.outcome = { result: undefined, error };
  }

  /** A cursor's request goes back to pending while it moves on. */
  reopen(): void {
    this.readyState = "pending";
  }
}

class FakeOpenRequest extends FakeRequest {
  onupgradeneeded: Handler = null;
  onblocked: Handler = null;

  constructor() {
    super(null, null);
  }
}

// ---- Transactions ----

type TransactionState = "active" | "inactive" | "committing" | "finished";
type Operation = (db: DatabaseState) => unknown;

interface Upgrade {
  request: FakeOpenRequest;
  oldVersion: number;
  newVersion: number;
}

class FakeTransaction extends FakeEventTarget {
  oncomplete: Handler = null;
  onabort: Handler = null;
  onerror: Handler = null;
  error: DOMException | null = null;
  state: TransactionState;
  /** This transaction's copy of the database, from its start until it finishes. */
  working: DatabaseState | null = null;
  private readonly queue: { request: FakeRequest; run: Operation }[] = [];
  private current: FakeRequest | null = null;
  private readonly stores = new Map<string, FakeObjectStore>();

  constructor(
    readonly db: FakeDatabase,
    private readonly scope: string[],
    readonly mode: IDBTransactionMode,
    readonly durability: string,
    private readonly upgrade: Upgrade | null,
  ) {
    super();
    // Active while the code that made it runs, and the microtasks that code queues.
    this.state = upgrade ? "inactive" : "active";
    if (!upgrade) this.deactivateWhenIdle();
  }

  get objectStoreNames() {
    return nameList(this.upgrade && this.working ? this.working.stores.keys() : this.scope);
  }

  objectStore(name: string): FakeObjectStore {
    if (this.state === "finished") throw failure("InvalidStateError", "The transaction is over.");
    const inScope = this.upgrade ? this.working?.stores.has(name) : this.scope.includes(name);
    if (!inScope) throw failure("NotFoundError", `No object store ${name} in this transaction.`);
    const store = this.stores.get(name) ?? new FakeObjectStore(this, name);
    this.stores.set(name, store);
    return store;
  }

  abort(): void {
    if (this.state === "finished" || this.state === "committing") {
      throw failure("InvalidStateError", "The transaction is committing or over.");
    }
    this.abortWith(null);
  }

  commit(): void {
    if (this.state !== "active") throw failure("InvalidStateError", "The transaction is inactive.");
    this.state = "committing";
    this.pump();
  }

  /** The schema and records this transaction sees: its copy once started, else the committed. */
  view(): DatabaseState | null {
    return this.working ?? this.db.slot.committed;
  }

  /** Read through a call, since a handler may have ended the transaction meanwhile. */
  isOver(): boolean {
    return this.state === "finished";
  }

  assertActive(): void {
    if (this.state !== "active") {
      throw failure("TransactionInactiveError", "The transaction is not active.");
    }
  }

  addRequest(source: unknown, run: Operation, request = new FakeRequest(source, this)) {
    this.assertActive();
    this.queue.push({ request, run });
    this.pump();
    return request;
  }

  forgetStore(name: string): void {
    this.stores.delete(name);
  }

  /** Starts once every transaction made before it on this database has finished. */
  start(): void {
    if (this.state === "finished") return;
    this.working = copyState(this.db.slot.committed ?? { version: 0, size: 0, stores: new Map() });
    if (this.upgrade) {
      const { request, oldVersion, newVersion } = this.upgrade;
      this.working.version = newVersion;
      request.transaction = this;
      request.settle(this.db);
      this.state = "active";
      this.deactivateWhenIdle();
      const event = new FakeEvent("upgradeneeded", false, false, { oldVersion, newVersion });
      if (dispatch(event, [request], false) && !this.isOver()) {
        this.abortWith(aborted());
      }
    }
    this.pump();
  }

  /** Kills the transaction with no event at all, as a browser that stopped would. */
  kill(): void {
    this.state = "finished";
    this.working = null;
  }

  abortWith(error: DOMException | null): void {
    const pending = [this.current, ...this.queue.map((entry) => entry.request)].filter(
      (request): request is FakeRequest => request?.readyState === "pending",
    );
    this.queue.length = 0;
    this.state = "finished";
    this.error = error;
    this.working = null;
    for (const request of pending) request.fail(aborted());
    if (this.upgrade) this.db.leaveUpgrade(this.upgrade.oldVersion);
    this.db.fake.later(() => {
      for (const request of pending) {
        dispatch(new FakeEvent("error", true, true), [request, this, this.db]);
      }
      dispatch(new FakeEvent("abort", true), [this, this.db]);
      if (this.upgrade) this.db.fake.upgradeFailed(this.db, this.upgrade.request, aborted());
      this.db.slot.finished(this);
    });
  }

  /** Bumped each time code of the transaction may run again; an older idle check then lapses. */
  private activity = 0;

  /** Makes the transaction inactive once `idleHops` microtasks pass without a handler running. */
  private deactivateWhenIdle(): void {
    this.activity += 1;
    const activity = this.activity;
    this.db.fake.later(() => {
      if (activity === this.activity) this.deactivate();
    }, idleHops);
  }

  private deactivate(): void {
    if (this.state === "active") this.state = "inactive";
    this.pump();
  }

  /** Runs the next request, or commits once nothing is pending and no code can add any. */
  private pump(): void {
    if (!this.working || this.state === "finished" || this.current) return;
    const next = this.queue.shift();
    if (next) {
      this.current = next.request;
      this.db.fake.later(() => this.complete(next.request, next.run));
    } else if (this.state !== "active") {
      this.commitNow();
    }
  }

  private complete(request: FakeRequest, run: Operation): void {
    if (this.state === "finished") return;
    if (this.db.fake.holds(() => this.complete(request, run))) return;
    if (!this.db.fake.countRequest()) return;
    if (this.state === "inactive") this.state = "active";
    this.deactivateWhenIdle();
    // The next request may complete while this one's handler's microtasks still run: requests
    // complete in the order they were made either way.
    this.current = null;
    let result: unknown;
    try {
      result = run(this.working as DatabaseState);
    } catch (error) {
      if (!(error instanceof DOMException)) throw error;
      request.fail(error);
      const event = new FakeEvent("error", true, true);
      const threw = dispatch(event, [request, this, this.db], false);
      if (!this.isOver() && (threw || !event.defaultPrevented)) {
        this.abortWith(threw ? aborted() : error);
      }
      return;
    }
    request.settle(result);
    if (dispatch(new FakeEvent("success"), [request], false) && !this.isOver()) {
      this.abortWith(aborted());
      return;
    }
    this.pump();
  }

  private commitNow(): void {
    const working = this.working as DatabaseState;
    this.state = "finished";
    this.working = null;
    if (this.mode !== "readonly") {
      this.db.slot.committed = working;
      this.db.fake.commits.push({ durability: this.durability });
    }
    if (this.upgrade) this.db.leaveUpgrade(working.version, [...working.stores.keys()]);
    this.db.fake.later(() => {
      dispatch(new FakeEvent("complete"), [this]);
      if (this.upgrade) this.db.fake.upgradeDone(this.db, this.upgrade.request);
      this.db.slot.finished(this);
    });
  }
}

function nameList(names: Iterable<string>) {
  const list = [...names].sort();
  return Object.assign(list, {
    contains: (name: string) => list.includes(name),
    item: (i: number) => list[i] ?? null,
  });
}

// ---- Object stores, indexes and cursors ----

type CursorDirection = "next" | "prev";

/** What an object store and an index share: reads over a listing in key order. */
abstract class ReadSource {
  constructor(readonly transaction: FakeTransaction) {}

  /** The listing in `db`, after checking that the source still exists. */
  abstract entries(db: DatabaseState): Entry[];

  /** Checks that the source still exists and that its transaction takes requests. */
  abstract check(): void;

  get(query: unknown): FakeRequest {
    return this.read(rangeOf(query), 1, (entries) => structuredClone(entries[0]?.value));
  }

  getAll(query?: unknown, count?: number): FakeRequest {
    const values = (entries: Entry[]) => entries.map((entry) => structuredClone(entry.value));
    return this.read(optionalRange(query), checkCount(count), values);
  }

  getAllKeys(query?: unknown, count?: number): FakeRequest {
    const keys = (entries: Entry[]) => entries.map((entry) => entry.primaryKey);
    return this.read(optionalRange(query), checkCount(count), keys);
  }

  count(query?: unknown): FakeRequest {
    return this.read(optionalRange(query), Infinity, (entries) => entries.length);
  }

  openCursor(query?: unknown, direction: CursorDirection = "next"): FakeRequest {
    this.check();
    if (direction !== "next" && direction !== "prev") {
      throw new TypeError(`The fake walks cursors next or prev, not ${String(direction)}.`);
    }
    const request = new FakeRequest(this, this.transaction);
    const cursor = new FakeCursor(this, request, optionalRange(query), direction);
    return this.transaction.addRequest(this, (db) => cursor.step(db, undefined), request);
  }

  private read(range: FakeKeyRange | null, count: number, answer: (entries: Entry[]) => unknown) {
    this.check();
    return this.transaction.addRequest(this, (db) => {
      return answer(inRange(this.entries(db), range).slice(0, count));
    });
  }
}

class FakeObjectStore extends ReadSource {
  private readonly indexes = new Map<string, FakeIndex>();

  constructor(
    transaction: FakeTransaction,
    readonly name: string,
  ) {
    super(transaction);
  }

  get keyPath(): KeyPath | null {
    return this.schema().keyPath;
  }

  get autoIncrement(): boolean {
    return false;
  }

  get indexNames() {
    return nameList(this.schema().indexes.keys());
  }

  /** This store in the transaction's view; InvalidStateError once it has been deleted. */
  schema(db: DatabaseState | null = this.transaction.view()): StoreState {
    const store = db?.stores.get(this.name);
    if (!store) throw failure("InvalidStateError", `The object store ${this.name} is gone.`);
    return store;
  }

  entries(db: DatabaseState): Entry[] {
    return this.schema(db).records;
  }

  check(): void {
    this.schema();
    this.transaction.assertActive();
  }

  put(value: unknown, key?: unknown): FakeRequest {
    return this.write(value, key, false);
  }

  add(value: unknown, key?: unknown): FakeRequest {
    return this.write(value, key, true);
  }

  delete(query: unknown): FakeRequest {
    this.checkWrite();
    const range = rangeOf(query);
    return this.transaction.addRequest(this, (db) => removeRecords(db, this.schema(db), range));
  }

  clear(): FakeRequest {
    this.checkWrite();
    return this.transaction.addRequest(this, (db) => removeRecords(db, this.schema(db), null));
  }

  index(name: string): FakeIndex {
    if (this.transaction.state === "finished") {
      throw failure("InvalidStateError", "The transaction is over.");
    }
    if (!this.schema().indexes.has(name)) throw failure("NotFoundError", `No index ${name}.`);
    const index = this.indexes.get(name) ?? new FakeIndex(this, name);
    this.indexes.set(name, index);
    return index;
  }

  createIndex(
    name: string,
    keyPath: KeyPath,
    options: { unique?: boolean; multiEntry?: boolean } = {},
  ): FakeIndex {
    if (this.transaction.mode !== "versionchange") {
      throw failure("InvalidStateError", "Indexes change only in an upgrade.");
    }
    const store = this.schema();
    this.transaction.assertActive();
    if (store.indexes.has(name)) throw failure("ConstraintError", `The index ${name} exists.`);
    checkKeyPath(keyPath);
    if (options.multiEntry) throw failure("NotSupportedError", "The fake has no multiEntry.");
    const index = buildIndex(store, keyPath, options.unique ?? false);
    store.indexes.set(name, index);
    // As in the browser, records that break a new unique index fail the upgrade, not the call.
    const repeats = (entry: Entry, i: number) =>
      i > 0 && compareKeys(entry.key, (index.entries[i - 1] as Entry).key) === 0;
    if (index.unique && index.entries.some(repeats)) {
      this.transaction.db.fake.later(() => {
        if (this.transaction.state !== "finished") {
          this.transaction.abortWith(
            failure("ConstraintError", `The index ${name} is not unique.`),
          );
        }
      });
    }
    return this.index(name);
  }

  /** Checks that the store takes writes now; the cursor's delete checks the same. */
  checkWrite(): StoreState {
    const store = this.schema();
    this.transaction.assertActive();
    if (this.transaction.mode === "readonly") {
      throw failure("ReadOnlyError", "The transaction is read-only.");
    }
    return store;
  }

  private write(value: unknown, key: unknown, noOverwrite: boolean): FakeRequest {
    const { keyPath } = this.checkWrite();
    // Copied now, as the browser does: a change to the value after the call is not stored.
    const copy = structuredClone(value);
    let recordKey: Key | undefined;
    if (keyPath !== null) {
      if (key !== undefined) throw failure("DataError", "A store with a key path takes no key.");
      recordKey = keyAt(copy, keyPath);
      if (recordKey === undefined) throw failure("DataError", "The value has no valid key.");
    } else {
      recordKey = requiredKey(key);
    }
    const stored = recordKey;
    return this.transaction.addRequest(this, (db) => {
      storeRecord(db, this.schema(db), stored, copy, noOverwrite, this.transaction.db.fake.quota);
      return stored;
    });
  }
}

class FakeIndex extends ReadSource {
  constructor(
    readonly objectStore: FakeObjectStore,
    readonly name: string,
  ) {
    super(objectStore.transaction);
  }

  get keyPath(): KeyPath {
    return this.schema().keyPath;
  }

  get unique(): boolean {
    return this.schema().unique;
  }

  get multiEntry(): boolean {
    return false;
  }

  entries(db: DatabaseState): Entry[] {
    return this.schema(db).entries;
  }

  check(): void {
    this.schema();
    this.transaction.assertActive();
  }

  private schema(db = this.transaction.view()): IndexState {
    const index = this.objectStore.schema(db).indexes.get(this.name);
    if (!index) throw failure("InvalidStateError", `The index ${this.name} is gone.`);
    return index;
  }
}

class FakeCursor {
  key: Key | undefined = undefined;
  primaryKey: Key | undefined = undefined;
  value: unknown = undefined;
  /** Whether the cursor sits on a record its handler has not moved it on from yet. */
  private waiting = false;

  constructor(
    readonly source: ReadSource,
    readonly request: FakeRequest,
    private readonly range: FakeKeyRange | null,
    readonly direction: CursorDirection,
  ) {}

  continue(key?: unknown): void {
    this.source.transaction.assertActive();
    if (!this.waiting) throw failure("InvalidStateError", "The cursor is moving or done.");
    const target = key === undefined ? undefined : requiredKey(key);
    const forward = this.direction === "next" ? 1 : -1;
    if (target !== undefined && compareKeys(target, this.key as Key) * forward <= 0) {
      throw failure("DataError", "continue() must move the cursor on.");
    }
    this.waiting = false;
    this.request.reopen();
    this.source.transaction.addRequest(this.source, (db) => this.step(db, target), this.request);
  }

  /** Deletes the record under the cursor, which stays where it is. */
  delete(): FakeRequest {
    const source = this.source;
    const store = source instanceof FakeIndex ? source.objectStore : (source as FakeObjectStore);
    store.checkWrite();
    if (!this.waiting) throw failure("InvalidStateError", "The cursor is moving or done.");
    return store.delete(this.primaryKey);
  }

  /** Moves to the next entry past the current one (and at or past `target`), or ends. */
  step(db: DatabaseState, target: Key | undefined): FakeCursor | null {
    const entries = this.source.entries(db);
    const [start, end] = bounds(entries, this.range);
    const here =
      this.key === undefined ? undefined : { key: this.key, primaryKey: this.primaryKey as Key };
    let next: Entry | undefined;
    if (this.direction === "next") {
      let at = start;
      if (here)
        at = Math.max(
          at,
          firstPast(entries, (e) => compareEntries(e, here) <= 0),
        );
      if (target !== undefined) {
        at = Math.max(
          at,
          firstPast(entries, (e) => compareKeys(e.key, target) < 0),
        );
      }
      next = at < end ? entries[at] : undefined;
    } else {
      let at = end - 1;
      if (here) at = Math.min(at, firstPast(entries, (e) => compareEntries(e, here) < 0) - 1);
      if (target !== undefined) {
        at = Math.min(at, firstPast(entries, (e) => compareKeys(e.key, target) <= 0) - 1);
      }
      next = at >= start ? entries[at] : undefined;
    }
    if (!next) return null;
    this.key = next.key;
    this.primaryKey = next.primaryKey;
    this.value = structuredClone(next.value);
    this.waiting = true;
    return this;
  }
}

// ---- Connections and the factory ----

/** One database: what is committed, its open connections and its queues. */
class DatabaseSlot {
  committed: DatabaseState | null = null;
  connections = new Set<FakeDatabase>();
  /** In the order they were made; the first one runs. */
  transactions: FakeTransaction[] = [];
  /** Open requests, handled one at a time. */
  opens: (() => void)[] = [];
  /** An upgrade waiting for the other connections to close. */
  blocked: (() => void) | null = null;

  constructor(
    readonly fake: FakeIndexedDb,
    readonly name: string,
  ) {}

  enqueue(transaction: FakeTransaction): void {
    this.transactions.push(transaction);
    if (this.transactions.length === 1) this.fake.later(() => transaction.start());
  }

  finished(transaction: FakeTransaction): void {
    const wasFirst = this.transactions[0] === transaction;
    this.transactions = this.transactions.filter((other) => other !== transaction);
    const next = this.transactions[0];
    if (wasFirst && next) this.fake.later(() => next.start());
  }

  /** Stops everything in flight, as a browser that was killed; the committed data stays. */
  reset(): void {
    for (const transaction of this.transactions) transaction.kill();
    this.transactions = [];
    this.opens = [];
    this.blocked = null;
    this.connections.clear();
  }
}

class FakeDatabase extends FakeEventTarget {
  onclose: Handler = null;
  onversionchange: Handler = null;
  onabort: Handler = null;
  onerror: Handler = null;
  closed = false;
  private upgrading: FakeTransaction | null = null;

  constructor(
    readonly fake: FakeIndexedDb,
    readonly slot: DatabaseSlot,
    public version: number,
    private storeNames: string[],
  ) {
    super();
  }

  get name(): string {
    return this.slot.name;
  }

  get objectStoreNames() {
    return nameList(this.upgrading?.working?.stores.keys() ?? this.storeNames);
  }

  createObjectStore(
    name: string,
    options: { keyPath?: KeyPath | null; autoIncrement?: boolean } = {},
  ) {
    const transaction = this.liveUpgrade();
    const working = transaction.working as DatabaseState;
    if (working.stores.has(name)) throw failure("ConstraintError", `The store ${name} exists.`);
    const keyPath = options.keyPath ?? null;
    if (keyPath !== null) checkKeyPath(keyPath);
    if (options.autoIncrement) throw failure("NotSupportedError", "The fake has no key generator.");
    working.stores.set(name, { keyPath, indexes: new Map(), records: [] });
    return transaction.objectStore(name);
  }

  deleteObjectStore(name: string): void {
    const transaction = this.liveUpgrade();
    const working = transaction.working as DatabaseState;
    const store = working.stores.get(name);
    if (!store) throw failure("NotFoundError", `No object store ${name}.`);
    removeRecords(working, store, null);
    working.stores.delete(name);
    transaction.forgetStore(name);
  }

  transaction(
    names: string | Iterable<string>,
    mode: IDBTransactionMode = "readonly",
    options: { durability?: string } = {},
  ): FakeTransaction {
    if (this.closed) throw failure("InvalidStateError", "The connection is closed.");
    if (this.upgrading) throw failure("InvalidStateError", "The connection is upgrading.");
    const scope = [...new Set(typeof names === "string" ? [names] : names)].sort();
    if (scope.length === 0) throw failure("InvalidAccessError", "No object store named.");
    for (const name of scope) {
      if (!this.storeNames.includes(name))
        throw failure("NotFoundError", `No object store ${name}.`);
    }
    if (mode !== "readonly" && mode !== "readwrite") throw new TypeError(`Bad mode ${mode}.`);
    const transaction = new FakeTransaction(
      this,
      scope,
      mode,
      options.durability ?? "default",
      null,
    );
    this.slot.enqueue(transaction);
    return transaction;
  }

  /** Closes once its transactions have finished; they still run, later ones cannot be made. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.slot.connections.delete(this);
    const blocked = this.slot.blocked;
    if (blocked && this.slot.connections.size === 0) {
      this.slot.blocked = null;
      this.fake.later(blocked);
    }
  }

  beginUpgrade(transaction: FakeTransaction): void {
    this.upgrading = transaction;
  }

  /** The upgrade is over: the version and the stores are the new ones, or the old on abort. */
  leaveUpgrade(version: number, storeNames = this.storeNames): void {
    this.upgrading = null;
    this.version = version;
    this.storeNames = storeNames;
  }

  private liveUpgrade(): FakeTransaction {
    const transaction = this.upgrading;
    if (!transaction) throw failure("InvalidStateError", "Stores change only in an upgrade.");
    transaction.assertActive();
    return transaction;
  }
}

/** How a test lays a store down with `seed`. */
export interface SeedStore {
  keyPath?: KeyPath;
  indexes?: Record<string, KeyPath | { keyPath: KeyPath; unique?: boolean }>;
  /** `[key, value]` pairs; for a store with a key path, plain values may stand alone. */
  records: unknown[];
}

export interface DatabaseDump {
  version: number;
  stores: Record<
    string,
    { keyPath: KeyPath | null; indexes: Record<string, KeyPath>; records: [Key, unknown][] }
  >;
}

export class FakeIndexedDb {
  /** Every committed read-write or upgrade transaction, in order, with its durability. */
  readonly commits: { durability: string }[] = [];
  /** The most characters one database may hold, each value counted as its JSON. */
  quota = Infinity;
  private readonly slots = new Map<string, DatabaseSlot>();
  /** Requests left to complete before the browser is killed; null when no crash is set. */
  private countdown: number | null = null;
  /** Requests left to complete before the rest wait for `release`; null when none is set. */
  private pauseCountdown: number | null = null;
  /** The completions held back by a pause, in order. */
  private paused: (() => void)[] = [];
  /** Bumped when the browser is killed and restarted, so work scheduled before never runs. */
  private epoch = 0;
  /** Killed and not yet restarted: nothing runs. */
  private dead = false;
  /** Macrotasks the fake has queued and not yet run. */
  private scheduled = 0;

  constructor() {
    // Code under test builds its ranges from the global, which jsdom does not have.
    if (!("IDBKeyRange" in globalThis)) {
      Object.defineProperty(globalThis, "IDBKeyRange", { value: FakeKeyRange, configurable: true });
    }
  }

  open(name: string, version?: number): FakeOpenRequest {
    if (version !== undefined && (!Number.isInteger(version) || version < 1)) {
      throw new TypeError(`Bad version ${version}.`);
    }
    const request = new FakeOpenRequest();
    const slot = this.slot(name);
    slot.opens.push(() => this.runOpen(slot, request, version));
    if (slot.opens.length === 1) this.later(slot.opens[0] as () => void);
    return request;
  }

  cmp(a: unknown, b: unknown): number {
    return compareKeys(requiredKey(a), requiredKey(b));
  }

  /** After `requests` more requests have completed, the next one kills the browser instead. */
  crashAfter(requests: number): void {
    this.countdown = requests;
  }

  /**
   * After `requests` more requests have completed, the next ones wait (a slow disk) until the
   * answered function is called; then they complete in order.
   */
  pauseAfter(requests: number): () => void {
    this.pauseCountdown = requests;
    return () => {
      this.pauseCountdown = null;
      const waiting = this.paused;
      this.paused = [];
      for (const resume of waiting) this.later(resume);
    };
  }

  /** A freshly started browser over the committed data: no connections, no crash set. */
  restart(): void {
    this.crash();
    this.pauseCountdown = null;
    this.paused = [];
    // Opens made from the close handlers of the killed connections never settle.
    for (const slot of this.slots.values()) slot.reset();
    this.dead = false;
    this.epoch += 1;
  }

  /** The committed value under `key`, for a test to inspect. */
  peek(database: string, store: string, key: unknown): unknown {
    const records = this.slots.get(database)?.committed?.stores.get(store)?.records ?? [];
    const { at, found } = locate(records, requiredKey(key));
    return found ? structuredClone(records[at]?.value) : undefined;
  }

  /** The committed database as plain data, or undefined when there is none. */
  dump(database: string): DatabaseDump | undefined {
    const state = this.slots.get(database)?.committed;
    if (!state) return undefined;
    const stores = [...state.stores].map(([name, store]) => {
      const indexes = [...store.indexes].map(([index, { keyPath }]) => [index, keyPath]);
      const records = store.records.map(({ key, value }) => [key, structuredClone(value)]);
      return [name, { keyPath: store.keyPath, indexes: Object.fromEntries(indexes), records }];
    });
    return { version: state.version, stores: Object.fromEntries(stores) };
  }

  /** Lays a committed database down directly, say in an older layout, before it is opened. */
  seed(database: string, version: number, stores: Record<string, SeedStore>): void {
    const slot = this.slot(database);
    if (slot.connections.size > 0 || slot.transactions.length > 0) {
      throw new Error(`Seed ${database} before opening it, or after restart().`);
    }
    const state: DatabaseState = { version, size: 0, stores: new Map() };
    for (const [name, seed] of Object.entries(stores)) {
      const keyPath = seed.keyPath ?? null;
      const indexes = Object.entries(seed.indexes ?? {}).map(
        ([index, spec]): [string, IndexState] =>
          typeof spec === "object" && !Array.isArray(spec)
            ? [index, { keyPath: spec.keyPath, unique: spec.unique ?? false, entries: [] }]
            : [index, { keyPath: spec, unique: false, entries: [] }],
      );
      const store: StoreState = { keyPath, indexes: new Map(indexes), records: [] };
      state.stores.set(name, store);
      for (const item of seed.records) {
        const [key, value] = seededRecord(item, keyPath);
        storeRecord(state, store, key, structuredClone(value), true, Infinity);
      }
    }
    slot.committed = state;
  }

  /**
   * Resolves once the fake has nothing queued: every request, commit and open has run, or waits
   * on the code under test. For a test that would otherwise guess how many microtasks the store
   * needs.
   */
  async idle(): Promise<void> {
    do {
      await new Promise<void>((resolve) => nextTask(resolve));
    } while (this.scheduled > 0);
  }

  /** Empties every store, keeping databases, schemas and connections; resets commits and quota. */
  clear(): void {
    if (this.dead) this.restart();
    this.countdown = null;
    // A test that ended with requests held back lets them go, so nothing waits on them for ever.
    this.pauseAfter(0)();
    for (const { committed } of this.slots.values()) {
      if (!committed) continue;
      for (const store of committed.stores.values()) {
        store.records = [];
        for (const index of store.indexes.values()) index.entries = [];
      }
      committed.size = 0;
    }
    this.commits.length = 0;
    this.quota = Infinity;
  }

  // The members below are the fake's own plumbing, used by its connections and transactions.

  /** Runs `task` `hops` microtasks later, unless the browser has been killed by then. */
  later(task: () => void, hops = 1): void {
    const epoch = this.epoch;
    this.scheduled += 1;
    afterHops(hops, () => {
      this.scheduled -= 1;
      if (!this.dead && this.epoch === epoch) task();
    });
  }

  /** True when a pause holds the completion `resume` back until it is released. */
  holds(resume: () => void): boolean {
    if (this.pauseCountdown === null) return false;
    if (this.pauseCountdown > 0) {
      this.pauseCountdown -= 1;
      return false;
    }
    this.paused.push(resume);
    return true;
  }

  /** Counts a completing request; false when it kills the browser instead. */
  countRequest(): boolean {
    if (this.countdown === null) return true;
    if (this.countdown === 0) {
      this.crash();
      return false;
    }
    this.countdown -= 1;
    return true;
  }

  upgradeDone(db: FakeDatabase, request: FakeOpenRequest): void {
    request.transaction = null;
    // A connection closed during its own upgrade keeps the upgrade but fails the open.
    if (db.closed) this.upgradeFailed(db, request, aborted());
    else this.settleOpen(db.slot, request, db);
  }

  upgradeFailed(db: FakeDatabase, request: FakeOpenRequest, error: DOMException): void {
    request.transaction = null;
    db.close();
    this.settleOpen(db.slot, request, error);
  }

  /**
   * Kills the browser: the running transactions never finish and no event reaches them, open
   * requests never settle, and each open connection is closed with a close event, the last
   * thing it gets.
   */
  private crash(): void {
    this.countdown = null;
    if (this.dead) return;
    this.dead = true;
    this.epoch += 1;
    for (const slot of this.slots.values()) {
      const connections = [...slot.connections];
      slot.reset();
      for (const connection of connections) {
        connection.closed = true;
        dispatch(new FakeEvent("close"), [connection]);
      }
    }
  }

  private slot(name: string): DatabaseSlot {
    const slot = this.slots.get(name) ?? new DatabaseSlot(this, name);
    this.slots.set(name, slot);
    return slot;
  }

  private runOpen(slot: DatabaseSlot, request: FakeOpenRequest, version: number | undefined) {
    const current = slot.committed?.version ?? 0;
    const wanted = version ?? Math.max(current, 1);
    if (wanted < current) {
      const message = `The database is at version ${current}, above ${wanted}.`;
      this.settleOpen(slot, request, failure("VersionError", message));
      return;
    }
    const storeNames = [...(slot.committed?.stores.keys() ?? [])];
    if (wanted === current) {
      const db = new FakeDatabase(this, slot, current, storeNames);
      slot.connections.add(db);
      this.settleOpen(slot, request, db);
      return;
    }
    const versions = { oldVersion: current, newVersion: wanted };
    for (const other of [...slot.connections]) {
      if (!other.closed) dispatch(new FakeEvent("versionchange", false, false, versions), [other]);
    }
    // The upgrade waits for the other connections to close, and then for their transactions.
    const startUpgrade = () => {
      const db = new FakeDatabase(this, slot, wanted, storeNames);
      slot.connections.add(db);
      const upgrade = { request, ...versions };
      const transaction = new FakeTransaction(db, [], "versionchange", "default", upgrade);
      db.beginUpgrade(transaction);
      slot.enqueue(transaction);
    };
    if (slot.connections.size === 0) {
      startUpgrade();
    } else {
      slot.blocked = startUpgrade;
      dispatch(new FakeEvent("blocked", false, false, versions), [request]);
    }
  }

  /** Ends an open with its connection or its error, then lets the next open of the name go. */
  private settleOpen(
    slot: DatabaseSlot,
    request: FakeOpenRequest,
    outcome: FakeDatabase | DOMException,
  ) {
    if (outcome instanceof DOMException) request.fail(outcome);
    else request.settle(outcome);
    dispatch(new FakeEvent(outcome instanceof DOMException ? "error" : "success"), [request]);
    slot.opens.shift();
    const next = slot.opens[0];
    if (next) this.later(next);
  }
}

/** A seeded item as `[key, value]`: a pair, or a value keyed by the store's key path. */
function seededRecord(item: unknown, keyPath: KeyPath | null): [Key, unknown] {
  const pair = Array.isArray(item) && item.length === 2 ? (item as [unknown, unknown]) : null;
  if (keyPath === null) {
    if (!pair) throw failure("DataError", "A store without a key path is seeded in pairs.");
    return [requiredKey(pair[0]), pair[1]];
  }
  // A pair whose value carries its own key is read as a pair, as `dump` writes records.
  const key = pair ? toKey(pair[0]) : undefined;
  const own = pair ? keyAt(pair[1], keyPath) : undefined;
  if (pair && key !== undefined && own !== undefined && compareKeys(key, own) === 0) {
    return [key, pair[1]];
  }
  return [requiredKey(keyAt(item, keyPath)), item];
}

/** The fake as the browser's factory type, for code that takes one. */
export function asFactory(fake: FakeIndexedDb): IDBFactory {
  return fake as unknown as IDBFactory;
}
