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
// While it moves a book, and while a tab of an earlier version keeps the database from being
// upgraded, the store says so through its status, which the boot screen shows.

import { errorMessage } from "../lib/error-message";
import { isQuotaError } from "../lib/storage-quota";
import { databaseFailureMessage } from "./commandError";
import { runTx, settled, Tx, type CountedPut } from "./idb";
import { OpenWatch } from "./open-status";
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

/** The puts that store the records of `book`, each counting as one record. */
function bookPuts(book: Book): CountedPut[] {
  const put = (store: string, value: unknown, key?: string): CountedPut =>
    key === undefined ? { store, value, records: 1 } : { store, value, key, records: 1 };
  return [
    ...book.words.map((word) => put(stores.words, word)),
    ...book.groups.map((group) => put(stores.groups, group)),
    ...book.logs.map((log) => put(stores.logs, log)),
    ...Object.entries(book.settings).map(([key, value]) => put(stores.settings, value, key)),
  ];
}

function backupRecord(fileName: string, backup: StoredBackup): BackupRecord {
  return { fileName, createdAt: backup.createdAt, size: utf8Length(backup.data) };
}

/** The puts that store the backups: a list entry (the record counted) and a text each. */
function backupPuts(backups: Record<string, StoredBackup>): CountedPut[] {
  return Object.entries(backups).flatMap(([fileName, backup]): CountedPut[] => [
    { store: stores.backups, value: backupRecord(fileName, backup), records: 1 },
    { store: stores.backupTexts, value: backup.data, key: fileName, records: 0 },
  ]);
}

/** Writes the records of `book` (the caller has emptied or checked the stores). */
export function putBook(tx: Tx, book: Book): void {
  for (const { store, value, key } of bookPuts(book)) tx.put(store, value, key);
}

/** Writes one backup: its list entry and its text. */
export function putBackup(tx: Tx, fileName: string, backup: StoredBackup): BackupRecord {
  const record = backupRecord(fileName, backup);
  tx.put(stores.backups, record);
  tx.put(stores.backupTexts, backup.data, fileName);
  return record;
}

/** The text the boot screen shows when a book could not be moved; nothing of it was lost. */
export function moveFailedMessage(cause: unknown): string {
  const reason = isQuotaError(cause)
    ? "浏览器给本站的存储空间不足"
    : errorMessage(cause, databaseFailureMessage);
  return `词库搬进新的存储时失败：${reason}。原来的词库保持原样，没有任何改动。`;
}

/** How many records the move of `puts` stores. */
function countedRecords(puts: readonly CountedPut[]): number {
  return puts.reduce((sum, put) => sum + put.records, 0);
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

/** Where a move tells how far it has got: the records stored so far, out of `total`. */
type MoveProgress = (moved: number, total: number | null) => void;

/**
 * Moves the book and the backups of version 1 into the new stores and drops "entries", all
 * inside the upgrade's transaction. A failure of the move's own code aborts the upgrade through
 * `fail`; a failed request (the quota) aborts it by itself.
 */
function moveVersionOne(
  db: IDBDatabase,
  upgrade: IDBTransaction,
  now: number,
  progress: MoveProgress,
  fail: (error: unknown) => void,
): void {
  progress(0, null);
  const entries = upgrade.objectStore(legacyStoreName);
  const book = entries.get(legacyBookKey);
  const backups = entries.get(legacyBackupsKey);
  // Requests finish in order: the book's text is there once the backups' request succeeds.
  backups.onsuccess = () => {
    try {
      const puts = [
        ...bookPuts(parseBookText(legacyText(book.result), now)),
        ...backupPuts(parseBackupsText(legacyText(backups.result))),
      ];
      db.deleteObjectStore(legacyStoreName);
      const total = countedRecords(puts);
      progress(0, total);
      void new Tx(upgrade).putCounted(puts, (moved) => progress(moved, total));
    } catch (error) {
      fail(error);
    }
  };
}

/** Whether no record of the kinds `kinds` is stored yet. */
async function storesEmpty(tx: Tx, kinds: readonly string[]): Promise<boolean> {
  const counts = await Promise.all(kinds.map((kind) => tx.count(kind)));
  return counts.every((count) => count === 0);
}

/** What one local-storage text moves: the kinds of record it fills, and their puts. */
interface LocalEntry {
  key: string;
  kinds: readonly string[];
  puts: CountedPut[];
}

/**
 * Moves one local-storage text over, in one transaction, unless the stores it would fill hold
 * records already (moved before, perhaps by another tab opened at the same time: the local copy
 * is the older one). The local entry goes only once the transaction has committed.
 */
async function moveLocalEntry(
  db: IDBDatabase,
  storage: Storage,
  { key, kinds, puts }: LocalEntry,
  stored: (records: number) => void,
): Promise<void> {
  await runTx(db, kinds, "readwrite", async (tx) => {
    if (await storesEmpty(tx, kinds)) await tx.putCounted(puts, stored);
  });
  storage.removeItem(key);
}

/** The local-storage texts still to move, read in full before anything is written. */
function localEntries(texts: { book: string | null; backups: string | null }, now: number) {
  const entries: LocalEntry[] = [];
  if (texts.book !== null) {
    const puts = bookPuts(parseBookText(texts.book, now));
    entries.push({ key: legacyBookKey, kinds: bookStores, puts });
  }
  if (texts.backups !== null) {
    const puts = backupPuts(parseBackupsText(texts.backups));
    entries.push({ key: legacyBackupsKey, kinds: backupStores, puts });
  }
  return entries;
}

/** Opens the database, building or moving the layout first where needed. */
export class WebDatabase {
  /** How far the first open has got; the boot screen shows it. */
  readonly status = new OpenWatch();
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

  private readonly moving: MoveProgress = (moved, total) =>
    this.status.set({ phase: "moving", moved, total });

  private async connect(): Promise<IDBDatabase> {
    const factory = this.factory();
    if (!factory) throw new Error(databaseFailureMessage);
    const request = factory.open(databaseName, databaseVersion);
    // Another tab holds an earlier version open: the upgrade waits until it closes or reloads,
    // and then goes on by itself.
    request.onblocked = () => this.status.set({ phase: "blocked" });
    // Whether this open moves a version-one book, and what made the move fail.
    const move = { started: false, failure: undefined as unknown };
    request.onupgradeneeded = (event) => {
      const db = request.result;
      const upgrade = request.transaction;
      if (!upgrade) return;
      this.status.set({ phase: "opening" });
      createStores(db);
      if (event.oldVersion >= 1 && db.objectStoreNames.contains(legacyStoreName)) {
        move.started = true;
        upgrade.addEventListener("abort", () => {
          move.failure ??= upgrade.error;
        });
        moveVersionOne(db, upgrade, this.clock(), this.moving, (error) => {
          move.failure = error;
          upgrade.abort();
        });
      }
    };
    let db: IDBDatabase;
    try {
      db = await settled(request);
    } catch (error) {
      // The upgrade was undone whole: version 1 is as it was.
      if (move.started) throw new Error(moveFailedMessage(move.failure ?? error), { cause: error });
      throw error;
    }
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
      throw new Error(moveFailedMessage(error), { cause: error });
    }
    this.status.set({ phase: "open" });
    return db;
  }

  private async moveLocalStorage(db: IDBDatabase): Promise<void> {
    let storage: Storage | undefined;
    let texts: { book: string | null; backups: string | null };
    try {
      storage = this.legacy();
      if (!storage) return;
      texts = { book: storage.getItem(legacyBookKey), backups: storage.getItem(legacyBackupsKey) };
    } catch {
      return; // local storage is blocked here, so it holds nothing this page could have kept
    }
    const entries = localEntries(texts, this.clock());
    if (entries.length === 0) return;
    const total = entries.reduce((sum, entry) => sum + countedRecords(entry.puts), 0);
    let before = 0;
    this.moving(0, total);
    for (const entry of entries) {
      await moveLocalEntry(db, storage, entry, (moved) => this.moving(before + moved, total));
      before += countedRecords(entry.puts);
      this.moving(before, total);
    }
  }
}
