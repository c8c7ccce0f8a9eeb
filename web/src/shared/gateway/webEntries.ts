// Where the browser store keeps its two entries: one IndexedDB database with one object store,
// each entry the same JSON text under the same key as before. A write resolves only once its
// transaction has completed with strict durability, that is once the browser holds the text in
// its own store on disk. Local storage gives no such word: chromium writes it to disk later, at a
// rate that slows down once a page has written a few megabytes, and a browser closed meanwhile
// may drop those writes, so a change reported as stored could be gone at the next start.
//
// A page that kept its book in local storage has both entries carried over on its first open
// here; each local-storage entry is removed only after its copy has been committed.

import { databaseFailureMessage } from "./commandError";

/** Text entries under keys, written so that a write that resolved is kept. */
export interface EntryStore {
  /** The text under `key`, or null when there is none. */
  read(key: string): Promise<string | null>;
  /** Stores `text` under `key`; a rejected write leaves the earlier text. */
  write(key: string, text: string): Promise<void>;
}

export const entryDatabaseName = "quillpad";
export const entryStoreName = "entries";
const entryDatabaseVersion = 1;

function settledRequest<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(databaseFailureMessage));
  });
}

/** Resolves when the transaction has committed; rejects with the browser's error when it aborts. */
function committed(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error ?? new Error(databaseFailureMessage));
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

  async write(key: string, text: string): Promise<void> {
    await this.put(await this.database(), key, text);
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
    // An entry already here was carried over (or written) before; the local copy is older.
    if ((await this.get(db, key)) === null) await this.put(db, key, text);
    storage.removeItem(key);
  }

  private async get(db: IDBDatabase, key: string): Promise<string | null> {
    const transaction = db.transaction(entryStoreName, "readonly");
    const value: unknown = await settledRequest(transaction.objectStore(entryStoreName).get(key));
    if (value === undefined) return null;
    return typeof value === "string" ? value : JSON.stringify(value);
  }

  private async put(db: IDBDatabase, key: string, text: string): Promise<void> {
    const transaction = db.transaction(entryStoreName, "readwrite", { durability: "strict" });
    const done = committed(transaction);
    transaction.objectStore(entryStoreName).put(text, key);
    await done;
  }
}
