// Where the browser store keeps the book: one IndexedDB database with an object store per kind of
// record, so that a change reads and writes only the records it touches. An answer stores one
// word and one log, however large the book has grown.
//
//   words        Word by id; indexes on normalizedWord (the duplicate check) and groupId
//   groups       WordGroup by id
//   logs         ReviewLog by id; index on wordId (a deleted word takes its logs along)
//   settings     the text value under its key
//   backups      { fileName, createdAt, size } by fileName
//   backupTexts  the backup's book text under its file name
//
// Earlier versions kept the whole book as one JSON text: first in local storage, then in the
// object store "entries" of version 1 of this database. A book found in version 1 is moved over
// inside the upgrade's own transaction, which also removes the old store: a browser closed or
// killed half-way leaves version 1 whole, and the next open moves it again. A book found in local
// storage is moved in one transaction, and the local entry is removed only once that committed.

import { databaseFailureMessage } from "./commandError";
import { runTx, settled, Tx } from "./idb";
import { parseBackupsText, parseBookText, type Book, type StoredBackup } from "./web-book";

export const databaseName = "quillpad";
export const databaseVersion = 2;

export const stores = {
  words: "words",
  groups: "groups",
  logs: "logs",
  settings: "settings",
  backups: "backups",
  backupTexts: "backupTexts",
} as const;

/** The stores that hold the book itself (a restore replaces all of them). */
export const bookStores = [stores.words, stores.groups, stores.logs, stores.settings] as const;
export const backupStores = [stores.backups, stores.backupTexts] as const;
export const allStores = [...bookStores, ...backupStores] as const;

export const indexes = {
  wordsByNormalized: "normalizedWord",
  wordsByGroup: "groupId",
  logsByWord: "wordId",
} as const;

/** The two texts of the earlier layouts, under the same keys in "entries" and in local storage. */
export const legacyBookKey = "quillpad.webdb.v1";
export const legacyBackupsKey = "quillpad.webbackups.v1";
export const legacyStoreName = "entries";

/** What the backup list shows of one backup; its book text is kept apart. */
export interface BackupRecord {
  fileName: string;
  createdAt: number;
  size: number;
}

export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

/** Writes the records of `book` (the caller has emptied or checked the stores). */
export function putBook(tx: Tx, book: Book): void {
  for (const word of book.words) tx.put(stores.words, word);
  for (const group of book.groups) tx.put(stores.groups, group);
  for (const log of book.logs) tx.put(stores.logs, log);
  for (const [key, value] of Object.entries(book.settings)) tx.put(stores.settings, value, key);
}

/** Writes one backup: its list entry and its text. */
export function putBackup(tx: Tx, fileName: string, backup: StoredBackup): BackupRecord {
  const record = { fileName, createdAt: backup.createdAt, size: utf8Length(backup.data) };
  tx.put(stores.backups, record);
  tx.put(stores.backupTexts, backup.data, fileName);
  return record;
}

/** A stored value as text: the entries were stored as text, anything else reads as its JSON. */
function legacyText(value: unknown): string | null {
  if (value === undefined) return null;
  return typeof value === "string" ? value : JSON.stringify(value);
}

function createStores(db: IDBDatabase): void {
  const words = db.createObjectStore(stores.words, { keyPath: "id" });
  words.createIndex(indexes.wordsByNormalized, "normalizedWord");
  words.createIndex(indexes.wordsByGroup, "groupId");
  db.createObjectStore(stores.groups, { keyPath: "id" });
  db.createObjectStore(stores.logs, { keyPath: "id" }).createIndex(indexes.logsByWord, "wordId");
  db.createObjectStore(stores.settings);
  db.createObjectStore(stores.backups, { keyPath: "fileName" });
  db.createObjectStore(stores.backupTexts);
}

/** Moves the book and the backups of version 1 into the new stores, then drops "entries". */
function moveVersionOne(db: IDBDatabase, upgrade: IDBTransaction, now: number): void {
  const tx = new Tx(upgrade);
  const entries = upgrade.objectStore(legacyStoreName);
  const book = entries.get(legacyBookKey);
  const backups = entries.get(legacyBackupsKey);
  // Requests finish in order: the book's text is there once the backups' request succeeds.
  backups.onsuccess = () => {
    putBook(tx, parseBookText(legacyText(book.result), now));
    const list = parseBackupsText(legacyText(backups.result));
    for (const [name, backup] of Object.entries(list)) putBackup(tx, name, backup);
    db.deleteObjectStore(legacyStoreName);
  };
}

/** Whether no record of the kinds `kinds` is stored yet. */
async function storesEmpty(tx: Tx, kinds: readonly string[]): Promise<boolean> {
  const counts = await Promise.all(kinds.map((kind) => tx.count(kind)));
  return counts.every((count) => count === 0);
}

/**
 * Moves one local-storage text over, in one transaction, unless the stores it would fill hold
 * records already (moved before, perhaps by another tab opened at the same time: the local copy
 * is the older one). The local entry goes only once the transaction has committed.
 */
async function moveLocalEntry(
  db: IDBDatabase,
  storage: Storage,
  key: string,
  now: number,
): Promise<void> {
  const text = storage.getItem(key);
  if (text === null) return;
  const kinds = key === legacyBookKey ? bookStores : backupStores;
  await runTx(db, kinds, "readwrite", async (tx) => {
    if (!(await storesEmpty(tx, kinds))) return;
    if (key === legacyBookKey) putBook(tx, parseBookText(text, now));
    else for (const [name, b] of Object.entries(parseBackupsText(text))) putBackup(tx, name, b);
  });
  storage.removeItem(key);
}

/** Opens the database, building or moving the layout first where needed. */
export class WebDatabase {
  private opening: Promise<IDBDatabase> | null = null;

  /**
   * @param factory the browser's IndexedDB
   * @param legacy the local storage that the earliest versions kept the book in
   * @param clock the time that stands in for a missing review time of an old word
   */
  constructor(
    private readonly factory: () => IDBFactory | undefined = () => globalThis.indexedDB,
    private readonly legacy: () => Storage | undefined = () => globalThis.localStorage,
    private readonly clock: () => number = Date.now,
  ) {}

  /** The open database, opened (and any old book moved over) on first use. */
  open(): Promise<IDBDatabase> {
    // A failed open is tried again by the next call instead of failing every later one.
    this.opening ??= this.connect().catch((error: unknown) => {
      this.opening = null;
      throw error;
    });
    return this.opening;
  }

  private async connect(): Promise<IDBDatabase> {
    const factory = this.factory();
    if (!factory) throw new Error(databaseFailureMessage);
    const request = factory.open(databaseName, databaseVersion);
    request.onupgradeneeded = (event) => {
      const db = request.result;
      const upgrade = request.transaction;
      if (!upgrade) return;
      createStores(db);
      if (event.oldVersion >= 1 && db.objectStoreNames.contains(legacyStoreName)) {
        moveVersionOne(db, upgrade, this.clock());
      }
    };
    const db = await settled(request);
    // Closed by the browser (the site's data cleared, say): the next call opens it again.
    db.onclose = () => {
      this.opening = null;
    };
    // A newer version of the page wants to change the layout: let it, and open again next time.
    db.onversionchange = () => {
      db.close();
      this.opening = null;
    };
    try {
      await this.moveLocalStorage(db);
    } catch (error) {
      // Nothing may be read or written here before the old book is safely across.
      db.close();
      throw error;
    }
    return db;
  }

  private async moveLocalStorage(db: IDBDatabase): Promise<void> {
    let storage: Storage | undefined;
    try {
      storage = this.legacy();
      if (!storage) return;
      if (storage.getItem(legacyBookKey) === null && storage.getItem(legacyBackupsKey) === null) {
        return;
      }
    } catch {
      return; // local storage is blocked here, so it holds nothing this page could have kept
    }
    for (const key of [legacyBookKey, legacyBackupsKey]) {
      await moveLocalEntry(db, storage, key, this.clock());
    }
  }
}
