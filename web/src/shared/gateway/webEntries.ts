// Where the browser store keeps its two entries: one IndexedDB database with one object store,
// each entry the same JSON text under the same key as before. A change reads, changes and writes
// its entries in one read-write transaction, so two tabs of the page never write over each
// other's changes. It resolves only once its transaction has completed with strict durability,
// that is once the browser holds the text in its own store on disk. Local storage gives no such
// word: chromium writes it to disk later, at a rate that slows down once a page has written a few
// megabytes, and a browser closed meanwhile may drop those writes, so a change reported as stored
// could be gone at the next start.
//
// A page that kept its book in local storage has both entries carried over on its first open
// here; each local-storage entry is removed only after its copy has been committed.

import { databaseFailureMessage } from "./commandError";

/** What a change of entries answers: the texts to store under their keys, and its result. */
export interface EntryChange<T> {
  writes: Readonly<Record<string, string>>;
  result: T;
}

/** Text entries under keys, changed so that a change that resolved is kept. */
export interface EntryStore {
  /** The text under `key`, or null when there is none. */
  read(key: string): Promise<string | null>;
  /**
   * Reads the texts under `keys` (null where there is none), hands them to `change` and stores
   * the texts it answers, as one step: no other change of these entries, from this page or from
   * another tab, comes between the read and the write, and no read sees part of it. `change` runs
   * at once, without waiting on anything; when it throws, nothing is stored and the call rejects
   * with its error. A rejected change leaves the earlier texts.
   */
  update<T>(
    keys: readonly string[],
    change: (texts: (string | null)[]) => EntryChange<T>,
  ): Promise<T>;
}

export const entryDatabaseName = "quillpad";
export const entryStoreName = "entries";
const entryDatabaseVersion = 1;

/** A stored value as text: entries are stored as text, anything else is read as its JSON. */
function storedText(value: unknown): string | null {
  if (value === undefined) return null;
  return typeof value === "string" ? value : JSON.stringify(value);
}

function settledRequest<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(databaseFailureMessage));
  });
}

export class IndexedDbEntries implements EntryStore {
  private opening: Promise<IDBDatabase> | null = null;

  /**
   * @param carriedKeys the local-storage entries to carry over on first open
   * @param factory the browser's IndexedDB
   * @param legacy the local storage that earlier versions kept the entries in
   */
  constructor(
    private readonly carriedKeys: readonly string[],
    private readonly factory: () => IDBFactory | undefined = () => globalThis.indexedDB,
    private readonly legacy: () => Storage | undefined = () => globalThis.localStorage,
  ) {}

  async read(key: string): Promise<string | null> {
    return this.get(await this.database(), key);
  }

  async update<T>(
    keys: readonly string[],
    change: (texts: (string | null)[]) => EntryChange<T>,
  ): Promise<T> {
    return this.change(await this.database(), keys, change);
  }

  /** The open database, opened (and the old entries carried over) on first use. */
  private database(): Promise<IDBDatabase> {
    // A failed open is tried again by the next call instead of failing every later one.
    this.opening ??= this.open().catch((error: unknown) => {
      this.opening = null;
      throw error;
    });
    return this.opening;
  }

  private async open(): Promise<IDBDatabase> {
    const factory = this.factory();
    if (!factory) throw new Error(databaseFailureMessage);
    const request = factory.open(entryDatabaseName, entryDatabaseVersion);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(entryStoreName);
    };
    const db = await settledRequest(request);
    // Closed by the browser (the site's data cleared, say): the next call opens it again.
    db.onclose = () => {
      this.opening = null;
    };
    try {
      for (const key of this.carriedKeys) await this.carryOver(db, key);
    } catch (error) {
      // Nothing may be read or written here before the old book is safely across.
      db.close();
      throw error;
    }
    return db;
  }

  private async carryOver(db: IDBDatabase, key: string): Promise<void> {
    let storage: Storage | undefined;
    let text: string | null;
    try {
      storage = this.legacy();
      text = storage?.getItem(key) ?? null;
    } catch {
      return; // local storage is blocked here, so it holds nothing this page could have kept
    }
    if (text === null || !storage) return;
    // An entry already here was carried over (or written) before, perhaps by another tab opened
    // at the same time; the local copy is older.
    const copy = text;
    await this.change(db, [key], ([held]) => ({
      writes: held === null ? { [key]: copy } : {},
      result: undefined,
    }));
    storage.removeItem(key);
  }

  private async get(db: IDBDatabase, key: string): Promise<string | null> {
    const transaction = db.transaction(entryStoreName, "readonly");
    return storedText(await settledRequest(transaction.objectStore(entryStoreName).get(key)));
  }

  /**
   * The read, the change and the writes in one read-write transaction. The browser runs
   * read-write transactions over the same store one after another, across every connection of
   * the origin, so another tab's change lands wholly before or wholly after this one. The change
   * runs in the last read's success handler, while the transaction is still active; waiting on
   * anything there would let the transaction commit before the writes are made.
   */
  private change<T>(
    db: IDBDatabase,
    keys: readonly string[],
    change: (texts: (string | null)[]) => EntryChange<T>,
  ): Promise<T> {
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(entryStoreName, "readwrite", { durability: "strict" });
      const store = transaction.objectStore(entryStoreName);
      let outcome: { result: T } | null = null;
      let thrown: { error: unknown } | null = null;
      transaction.oncomplete = () => {
        if (outcome) resolve(outcome.result);
        else reject(new Error(databaseFailureMessage));
      };
      transaction.onabort = () =>
        reject(thrown ? thrown.error : (transaction.error ?? new Error(databaseFailureMessage)));
      const reads = keys.map((key) => store.get(key));
      const apply = () => {
        try {
          const { writes, result } = change(reads.map((read) => storedText(read.result)));
          for (const [key, text] of Object.entries(writes)) store.put(text, key);
          outcome = { result };
        } catch (error) {
          thrown = { error };
          transaction.abort();
        }
      };
      const last = reads.at(-1);
      if (last) last.onsuccess = apply;
      else apply();
    });
  }
}
