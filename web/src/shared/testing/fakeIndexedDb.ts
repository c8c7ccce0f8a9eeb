// A small in-memory stand-in for the IndexedDB calls the browser store makes, since jsdom has
// none: open with an upgrade, object stores of keyed values, and get, put and delete inside a
// transaction that runs its requests after the caller's code, then commits all of them or, when
// one fails or the caller aborts, none. A request's success handler may add requests to its
// transaction, as in the browser; a whole transaction runs at once, so two never overlap.

type Listener = ((event: Event) => void) | null;

class FakeRequest<T = unknown> {
  result = undefined as T;
  error: DOMException | null = null;
  onsuccess: Listener = null;
  onerror: Listener = null;
  onupgradeneeded: Listener = null;
  onblocked: Listener = null;
}

type Store = Map<string, unknown>;

interface FakeDatabaseRecord {
  version: number;
  stores: Map<string, Store>;
}

class FakeObjectStore {
  constructor(
    private readonly transaction: FakeTransaction,
    private readonly name: string,
  ) {}

  get(key: string): FakeRequest {
    return this.transaction.request((stores) => structuredClone(this.of(stores).get(key)));
  }

  put(value: unknown, key: string): FakeRequest {
    this.transaction.requireWrite();
    return this.transaction.request((stores) => {
      this.transaction.factory.checkQuota(value);
      this.of(stores).set(key, structuredClone(value));
      return key;
    });
  }

  delete(key: string): FakeRequest {
    this.transaction.requireWrite();
    return this.transaction.request((stores) => {
      this.of(stores).delete(key);
      return undefined;
    });
  }

  private of(stores: Map<string, Store>): Store {
    return stores.get(this.name) as Store;
  }
}

class FakeTransaction {
  error: DOMException | null = null;
  oncomplete: Listener = null;
  onabort: Listener = null;
  onerror: Listener = null;
  private aborted = false;
  private readonly requests: {
    request: FakeRequest;
    run: (stores: Map<string, Store>) => unknown;
  }[] = [];

  constructor(
    readonly factory: FakeIndexedDb,
    private readonly record: FakeDatabaseRecord,
    private readonly names: string[],
    readonly mode: IDBTransactionMode,
    readonly durability: string,
  ) {
    queueMicrotask(() => this.finish());
  }

  objectStore(name: string): FakeObjectStore {
    if (!this.names.includes(name)) throw new DOMException(name, "NotFoundError");
    return new FakeObjectStore(this, name);
  }

  requireWrite(): void {
    if (this.mode === "readonly") throw new DOMException("read-only", "ReadOnlyError");
  }

  /** Drops every request made so far; the transaction ends with `abort` and a null error. */
  abort(): void {
    this.aborted = true;
  }

  request(run: (stores: Map<string, Store>) => unknown): FakeRequest {
    const request = new FakeRequest();
    this.requests.push({ request, run });
    return request;
  }

  private finish(): void {
    // The requests work on a copy, which replaces the stored data only when all of them succeed.
    const working = new Map([...this.record.stores].map(([name, store]) => [name, new Map(store)]));
    // Requests added by a success handler join the end of the list and run in this same pass.
    for (const { request, run } of this.requests) {
      if (this.aborted) break;
      try {
        request.result = run(working);
      } catch (failure) {
        request.error = failure as DOMException;
        this.error = request.error;
        request.onerror?.(new Event("error"));
        this.onabort?.(new Event("abort"));
        return;
      }
      request.onsuccess?.(new Event("success"));
    }
    if (this.aborted) {
      this.onabort?.(new Event("abort"));
      return;
    }
    if (this.mode === "readwrite") {
      for (const [name, store] of working) {
        const kept = this.record.stores.get(name) as Store;
        kept.clear();
        for (const [key, value] of store) kept.set(key, value);
      }
      this.factory.commits.push({ durability: this.durability });
    }
    this.oncomplete?.(new Event("complete"));
  }
}

class FakeDatabase {
  onclose: Listener = null;
  onversionchange: Listener = null;
  closed = false;

  constructor(
    private readonly factory: FakeIndexedDb,
    private readonly record: FakeDatabaseRecord,
  ) {}

  createObjectStore(name: string): void {
    this.record.stores.set(name, new Map());
  }

  transaction(
    names: string | string[],
    mode: IDBTransactionMode = "readonly",
    options: { durability?: string } = {},
  ): FakeTransaction {
    if (this.closed) throw new DOMException("closed", "InvalidStateError");
    const list = typeof names === "string" ? [names] : names;
    for (const name of list) {
      if (!this.record.stores.has(name)) throw new DOMException(name, "NotFoundError");
    }
    return new FakeTransaction(
      this.factory,
      this.record,
      list,
      mode,
      options.durability ?? "default",
    );
  }

  close(): void {
    this.closed = true;
  }
}

export class FakeIndexedDb {
  private readonly databases = new Map<string, FakeDatabaseRecord>();
  /** Every committed write transaction, in order, with the durability it asked for. */
  readonly commits: { durability: string }[] = [];
  /** A stored text longer than this fails its transaction as a full browser store does. */
  quota = Infinity;

  open(name: string, version = 1): FakeRequest<FakeDatabase> {
    const request = new FakeRequest<FakeDatabase>();
    queueMicrotask(() => {
      let record = this.databases.get(name);
      const upgrade = !record || record.version < version;
      record ??= { version, stores: new Map() };
      this.databases.set(name, record);
      record.version = version;
      request.result = new FakeDatabase(this, record);
      if (upgrade) request.onupgradeneeded?.(new Event("upgradeneeded"));
      request.onsuccess?.(new Event("success"));
    });
    return request;
  }

  /** The value stored under `key` in the named database and store, for a test to inspect. */
  peek(database: string, store: string, key: string): unknown {
    return this.databases.get(database)?.stores.get(store)?.get(key);
  }

  checkQuota(value: unknown): void {
    if (typeof value === "string" && value.length > this.quota) {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    }
  }

  /** Empties every store, keeping the databases, so open connections see an empty store. */
  clear(): void {
    for (const record of this.databases.values()) {
      for (const store of record.stores.values()) store.clear();
    }
    this.commits.length = 0;
    this.quota = Infinity;
  }
}

/** The fake as the browser's factory type, for code that takes one. */
export function asFactory(fake: FakeIndexedDb): IDBFactory {
  return fake as unknown as IDBFactory;
}

/** The text the page's browser store holds under `key` in the fake the test set-up installs. */
export function storedEntry(key: string): unknown {
  return (globalThis.indexedDB as unknown as FakeIndexedDb).peek("quillpad", "entries", key);
}
