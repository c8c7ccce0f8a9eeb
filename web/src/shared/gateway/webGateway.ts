// The browser fallback store: the word book, the review logs, the settings and a set of backups
// kept in the browser's IndexedDB (one object store per kind of record, see web-layout.ts),
// answering the same methods as the desktop gateway. Every method reads what it needs afresh, and
// a change reads, changes and writes its records in one read-write transaction, so a change made
// meanwhile by another tab of the page lands wholly before or wholly after it, never between; a
// change reads and writes only the records it touches. Nothing is cached between calls, so answers
// and stored records never share objects with the caller. The calls of one page also run one
// after another, in the order they were made. Each committed change is announced to the other
// tabs, which read what they show afresh.

import {
  applyWordPatch,
  initialWordState,
  isWordMark,
  sameLearningState,
  withLearningState,
  withStoredLearningState,
  type GroupPatch,
  type ReviewLog,
  type Word,
  type WordGroup,
  type WordMark,
  type WordPatch,
} from "../records";
import type { Tx } from "./idb";
import { runTx } from "./idb";
import type {
  BackupInfo,
  CommandGateway,
  ImportResult,
  RecordedReview,
  ReviewEntry,
  ReviewStep,
  Settings,
} from "./types";
import { noTabChanges, type TabChanges } from "./tab-changes";
import { bookFromValue, bookText, isPlainObject, type Book } from "./web-book";
import {
  allStores,
  bookStores,
  indexes,
  putBackup,
  putBook,
  stores,
  WebDatabase,
  type BackupRecord,
} from "./web-layout";

export const webKind = "web";
export const webStoragePath = "浏览器 localStorage（开发 / E2E 回退存储）";
export const keptDailyBackups = 12;

const backupNamePattern = /^quillpad-backup-[0-9-]+\.sqlite3$/;
const dailyBackupNamePattern = /^quillpad-backup-\d{4}-\d{2}-\d{2}\.sqlite3$/;
const dayKeyPattern = /^\d{4}-\d{2}-\d{2}$/;
const downloadUrlLifetimeMs = 1000;

export const webMessages = {
  duplicateWord: "词库中已存在同名单词",
  missingWord: "单词不存在或已被删除",
  duplicateGroup: "已存在同名分组",
  missingGroup: "分组不存在或已被删除",
  missingLog: "复习记录不存在或已被撤销",
  badDayKey: "备份日期格式无效",
  badBackupName: "备份文件名无效",
  missingBackup: "备份文件不存在或已被清理",
  corruptBackup: "备份内容已损坏",
  malformedBackup: "备份内容结构无效",
  answerOvertaken: "这个单词的学习进度已在别处更新，无法撤销这次作答",
  // The desktop database's own answer when a record would name a word or group that is not there.
  missingKey: "FOREIGN KEY constraint failed",
  // The desktop database's own answers for a record under an id that is taken.
  takenWordId: "UNIQUE constraint failed: words.id",
  takenGroupId: "UNIQUE constraint failed: word_groups.id",
  takenLogId: "UNIQUE constraint failed: review_logs.id",
} as const;

type SwitchKey = "enabled" | "studyEnabled" | "dictationEnabled";

/** Creation time, then id: the order in which the desktop lists words and groups. */
function byCreation(a: { createdAt: number; id: string }, b: { createdAt: number; id: string }) {
  return a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

/** Review time, then id: the order in which the desktop lists logs. */
function byReviewTime(a: ReviewLog, b: ReviewLog): number {
  return a.reviewedAt - b.reviewedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

function byNewest(a: { createdAt: number }, b: { createdAt: number }): number {
  return b.createdAt - a.createdAt;
}

function backupInfo(record: BackupRecord): BackupInfo {
  return { fileName: record.fileName, createdAt: record.createdAt, size: record.size };
}

async function storedWord(tx: Tx, id: string): Promise<Word> {
  const word = await tx.get<Word>(stores.words, id);
  if (!word) throw new Error(webMessages.missingWord);
  return word;
}

/** Refuses `word` when another stored word has the same normalised form. */
async function guardDuplicate(tx: Tx, word: Word, ignoreId?: string): Promise<void> {
  const ids = await tx.keysBy(stores.words, indexes.wordsByNormalized, word.normalizedWord);
  if (ids.some((id) => id !== ignoreId)) throw new Error(webMessages.duplicateWord);
}

/** A word may name only a group that is stored, as the desktop database's foreign key holds. */
async function guardGroupKey(tx: Tx, groupId: string | null | undefined): Promise<void> {
  if (groupId == null) return;
  if (!(await tx.get(stores.groups, groupId))) throw new Error(webMessages.missingKey);
}

/** Refuses a record whose id another record of the store has. */
async function guardFreeKey(tx: Tx, store: string, id: string, message: string): Promise<void> {
  if ((await tx.get(store, id)) !== undefined) throw new Error(message);
}

/**
 * Refuses a review log as the desktop database's keys would, in the order it checks them: an id
 * that a stored log has (but `replacedLogId`, which the same change takes out first), then a word
 * id that no stored word has (`storedWordId` is a word the change has already found).
 */
async function guardLogKeys(
  tx: Tx,
  log: ReviewLog,
  storedWordId: string,
  replacedLogId?: string,
): Promise<void> {
  if (log.id !== replacedLogId) {
    await guardFreeKey(tx, stores.logs, log.id, webMessages.takenLogId);
  }
  if (log.wordId !== storedWordId && !(await tx.get(stores.words, log.wordId))) {
    throw new Error(webMessages.missingKey);
  }
}

/**
 * Refuses a group name that a stored group other than `ignoreId` has, compared after full
 * lower-casing (an inserted group clashes with one stored under its own id as well).
 */
async function guardGroupName(tx: Tx, group: WordGroup, ignoreId?: string): Promise<void> {
  const name = group.name.toLowerCase();
  const groups = await tx.getAll<WordGroup>(stores.groups);
  if (groups.some((g) => g.id !== ignoreId && g.name.toLowerCase() === name)) {
    throw new Error(webMessages.duplicateGroup);
  }
}

/** Every record of the book, in the order the desktop lists them. */
async function readBook(tx: Tx): Promise<Book> {
  const [words, groups, logs, settings] = await Promise.all([
    tx.getAll<Word>(stores.words),
    tx.getAll<WordGroup>(stores.groups),
    tx.getAll<ReviewLog>(stores.logs),
    readSettings(tx),
  ]);
  return {
    words: words.sort(byCreation),
    groups: groups.sort(byCreation),
    logs: logs.sort(byReviewTime),
    settings,
  };
}

async function readSettings(tx: Tx): Promise<Settings> {
  const [keys, values] = await Promise.all([
    tx.getAllKeys(stores.settings),
    tx.getAll<string>(stores.settings),
  ]);
  return Object.fromEntries(keys.map((key, i) => [String(key), values[i] as string]));
}

/**
 * Merges `incoming` into the stored words: a new word is added, a known one (by normalised form)
 * is skipped or, with `replaceState`, replaced keeping its identity, switches, group, mark and
 * dictation state. A new word under an id that a stored word or an earlier word of the list has,
 * or naming a missing group, refuses the whole list (checked in that order, as `insertWord` does).
 */
async function mergeWords(tx: Tx, incoming: Word[], replaceState: boolean): Promise<ImportResult> {
  const result: ImportResult = { inserted: 0, updated: 0, skipped: 0, issues: [] };
  const groupIds = [...new Set(incoming.map((word) => word.groupId).filter((id) => id != null))];
  const [found, underIds, groups] = await Promise.all([
    Promise.all(
      incoming.map((word) =>
        tx.allBy<Word>(stores.words, indexes.wordsByNormalized, word.normalizedWord),
      ),
    ),
    Promise.all(incoming.map((word) => tx.get<Word>(stores.words, word.id))),
    Promise.all(groupIds.map((id) => tx.get(stores.groups, id))),
  ]);
  const knownGroups = new Set(groupIds.filter((_, i) => groups[i] !== undefined));
  const takenIds = new Set(incoming.filter((_, i) => underIds[i]).map((word) => word.id));
  // Words of this same list count as known to the words after them.
  const merged = new Map<string, Word>();
  for (const [i, word] of incoming.entries()) {
    const stored = merged.get(word.normalizedWord) ?? found[i]?.sort(byCreation)[0];
    let written: Word;
    if (!stored) {
      if (takenIds.has(word.id)) throw new Error(webMessages.takenWordId);
      if (word.groupId != null && !knownGroups.has(word.groupId)) {
        throw new Error(webMessages.missingKey);
      }
      takenIds.add(word.id);
      written = word;
      result.inserted += 1;
    } else if (replaceState) {
      written = {
        ...word,
        id: stored.id,
        createdAt: stored.createdAt,
        enabled: stored.enabled,
        dictationEnabled: stored.dictationEnabled,
        dictationState: stored.dictationState,
        studyEnabled: stored.studyEnabled,
        groupId: stored.groupId,
        mark: stored.mark,
      };
      result.updated += 1;
    } else {
      result.skipped += 1;
      continue;
    }
    merged.set(word.normalizedWord, written);
    tx.put(stores.words, written);
  }
  return result;
}

/**
 * Takes back the answer logged as `logId`: the word gets the learning state of `restored`, and
 * `skipLog` takes the answer log's place. With `answered`, only while the stored learning state is
 * still the one that answer stored (no other tab has answered, reset or restored the word since).
 */
async function withdrawAnswer(
  tx: Tx,
  logId: string,
  restored: Word,
  skipLog: ReviewLog,
  answered?: Word,
): Promise<void> {
  if (!(await tx.get(stores.logs, logId))) throw new Error(webMessages.missingLog);
  const stored = await storedWord(tx, restored.id);
  if (answered && !sameLearningState(stored, answered)) {
    throw new Error(webMessages.answerOvertaken);
  }
  await guardLogKeys(tx, skipLog, stored.id, logId);
  tx.put(stores.words, withLearningState(stored, restored));
  tx.delete(stores.logs, logId);
  tx.put(stores.logs, skipLog);
}

export class WebGateway implements CommandGateway {
  readonly kind = webKind;

  /** Settles when every call made so far has settled. */
  private queue: Promise<unknown> = Promise.resolve();

  /**
   * @param database where the records live; the browser's IndexedDB unless a test gives another
   * @param clock the current time, used only for repairing old words that lack a review time
   * @param tabs where each committed change is announced to the other tabs of the page
   */
  constructor(
    private readonly database: WebDatabase = new WebDatabase(),
    private readonly clock: () => number = Date.now,
    private readonly tabs: TabChanges = noTabChanges,
  ) {}

  // ---- storage ----

  /** Runs `task` once every earlier call has settled, so no two calls interleave. */
  private serial<T>(task: () => Promise<T>): Promise<T> {
    const result = this.queue.then(task);
    this.queue = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  /**
   * Runs `body` over `names` in one read-write transaction, after every earlier call of this
   * page; once it has stored anything, the other tabs are told.
   */
  private change<T>(names: readonly string[], body: (tx: Tx) => Promise<T>): Promise<T> {
    return this.serial(async () => {
      const db = await this.database.open();
      const { result, wrote } = await runTx(db, names, "readwrite", body);
      if (wrote) this.tabs.announce();
      return result;
    });
  }

  private read<T>(names: readonly string[], body: (tx: Tx) => Promise<T>): Promise<T> {
    return this.serial(async () => {
      const db = await this.database.open();
      return (await runTx(db, names, "readonly", body)).result;
    });
  }

  private async setSwitch(ids: string[], key: SwitchKey, value: boolean): Promise<void> {
    if (ids.length === 0) return;
    await this.change([stores.words], async (tx) => {
      const found = await Promise.all(
        [...new Set(ids)].map((id) => tx.get<Word>(stores.words, id)),
      );
      for (const word of found) if (word) tx.put(stores.words, { ...word, [key]: value });
    });
  }

  // ---- words ----

  async listWords(): Promise<Word[]> {
    return this.read([stores.words], async (tx) =>
      (await tx.getAll<Word>(stores.words)).sort(byCreation),
    );
  }

  async insertWord(word: Word): Promise<void> {
    await this.change([stores.words, stores.groups], async (tx) => {
      // The desktop database's order: the spelling, the id, then the group.
      await guardDuplicate(tx, word);
      await guardFreeKey(tx, stores.words, word.id, webMessages.takenWordId);
      await guardGroupKey(tx, word.groupId);
      tx.put(stores.words, word);
    });
  }

  async updateWord(word: Word): Promise<void> {
    await this.change([stores.words, stores.groups], async (tx) => {
      const stored = await storedWord(tx, word.id);
      await guardDuplicate(tx, word, word.id);
      await guardGroupKey(tx, word.groupId);
      // The edit was built from this page's copy, which may be older than the stored word.
      tx.put(stores.words, withStoredLearningState(word, stored));
    });
  }

  async editWord(id: string, patch: WordPatch, now: number): Promise<Word> {
    return this.change([stores.words, stores.groups], async (tx) => {
      const edited = applyWordPatch(await storedWord(tx, id), patch, now);
      if ("word" in patch) await guardDuplicate(tx, edited, id);
      if ("groupId" in patch) await guardGroupKey(tx, edited.groupId);
      tx.put(stores.words, edited);
      return edited;
    });
  }

  async setWordsEnabled(ids: string[], enabled: boolean): Promise<void> {
    await this.setSwitch(ids, "enabled", enabled);
  }

  async setWordsDictationEnabled(ids: string[], enabled: boolean): Promise<void> {
    await this.setSwitch(ids, "dictationEnabled", enabled);
  }

  async setWordsStudyEnabled(ids: string[], enabled: boolean): Promise<void> {
    await this.setSwitch(ids, "studyEnabled", enabled);
  }

  async setStudySelection(enableIds: string[], disableIds: string[]): Promise<void> {
    if (enableIds.length === 0 && disableIds.length === 0) return;
    const enable = new Set(enableIds);
    const ids = [...new Set([...enableIds, ...disableIds])];
    await this.change([stores.words], async (tx) => {
      const found = await Promise.all(ids.map((id) => tx.get<Word>(stores.words, id)));
      for (const word of found) {
        if (word) tx.put(stores.words, { ...word, studyEnabled: enable.has(word.id) });
      }
    });
  }

  async setWordsGroup(ids: string[], groupId: string | null | undefined, now: number) {
    if (ids.length === 0) return;
    await this.change([stores.words, stores.groups], async (tx) => {
      const found = await Promise.all(
        [...new Set(ids)].map((id) => tx.get<Word>(stores.words, id)),
      );
      const moved = found.filter((word) => word !== undefined);
      // Ids that no stored word has change nothing, so they name no group either.
      if (moved.length > 0) await guardGroupKey(tx, groupId);
      for (const word of moved) {
        tx.put(stores.words, { ...word, groupId: groupId ?? null, updatedAt: now });
      }
    });
  }

  async setWordMark(id: string, mark: WordMark, now: number): Promise<void> {
    await this.change([stores.words], async (tx) => {
      const word = await storedWord(tx, id);
      // A mark outside the four is kept as none, as a stored one has always been read.
      tx.put(stores.words, { ...word, mark: isWordMark(mark) ? mark : "none", updatedAt: now });
    });
  }

  async deleteWord(id: string): Promise<void> {
    return this.deleteWords([id]);
  }

  async deleteWords(ids: string[]): Promise<void> {
    if (ids.length === 0) return;
    await this.change([stores.words, stores.logs], async (tx) => {
      const unique = [...new Set(ids)];
      const [found, logKeys] = await Promise.all([
        Promise.all(unique.map((id) => tx.get<Word>(stores.words, id))),
        Promise.all(unique.map((id) => tx.keysBy(stores.logs, indexes.logsByWord, id))),
      ]);
      for (const [i, id] of unique.entries()) {
        if (found[i]) tx.delete(stores.words, id);
        for (const key of logKeys[i] ?? []) tx.delete(stores.logs, key);
      }
    });
  }

  // ---- groups ----

  async listGroups(): Promise<WordGroup[]> {
    return this.read([stores.groups], async (tx) =>
      (await tx.getAll<WordGroup>(stores.groups)).sort(byCreation),
    );
  }

  async insertGroup(group: WordGroup): Promise<void> {
    await this.change([stores.groups], async (tx) => {
      // The desktop database's order: the name, then the id.
      await guardGroupName(tx, group);
      await guardFreeKey(tx, stores.groups, group.id, webMessages.takenGroupId);
      tx.put(stores.groups, group);
    });
  }

  async updateGroup(group: WordGroup): Promise<void> {
    await this.change([stores.groups], async (tx) => {
      if (!(await tx.get(stores.groups, group.id))) throw new Error(webMessages.missingGroup);
      await guardGroupName(tx, group, group.id);
      tx.put(stores.groups, group);
    });
  }

  async editGroup(id: string, patch: GroupPatch, now: number): Promise<WordGroup> {
    return this.change([stores.groups], async (tx) => {
      const stored = await tx.get<WordGroup>(stores.groups, id);
      if (!stored) throw new Error(webMessages.missingGroup);
      const edited = { ...stored, ...patch, updatedAt: now };
      if ("name" in patch) await guardGroupName(tx, edited, id);
      tx.put(stores.groups, edited);
      return edited;
    });
  }

  async deleteGroup(id: string): Promise<void> {
    await this.change([stores.groups, stores.words], async (tx) => {
      const [group, members] = await Promise.all([
        tx.get(stores.groups, id),
        tx.allBy<Word>(stores.words, indexes.wordsByGroup, id),
      ]);
      if (group) tx.delete(stores.groups, id);
      for (const word of members) tx.put(stores.words, { ...word, groupId: null });
    });
  }

  // ---- reviews ----

  async submitReview(word: Word, log: ReviewLog): Promise<void> {
    await this.recordReview(word, () => ({ word, log }));
  }

  async recordReview<T extends ReviewEntry>(
    card: Word,
    step: ReviewStep<T>,
  ): Promise<RecordedReview<T>> {
    return this.change([stores.words, stores.logs], async (tx) => {
      // An answer writes only the learning state; an edit made while the card showed stays.
      const before = await storedWord(tx, card.id);
      const entry = step(before);
      await guardLogKeys(tx, entry.log, before.id);
      const word = withLearningState(before, entry.word);
      tx.put(stores.words, word);
      tx.put(stores.logs, entry.log);
      return { ...entry, word, before };
    });
  }

  async undoReview(logId: string, restoredWord: Word, skipLog: ReviewLog): Promise<void> {
    await this.change([stores.words, stores.logs], (tx) =>
      withdrawAnswer(tx, logId, restoredWord, skipLog),
    );
  }

  async takeBackReview(
    logId: string,
    answered: Word,
    before: Word,
    skipLog: ReviewLog,
  ): Promise<void> {
    await this.change([stores.words, stores.logs], (tx) =>
      withdrawAnswer(tx, logId, before, skipLog, answered),
    );
  }

  async listReviewLogs(since?: number | null): Promise<ReviewLog[]> {
    const logs = await this.read([stores.logs], (tx) => tx.getAll<ReviewLog>(stores.logs));
    const kept = typeof since === "number" ? logs.filter((log) => log.reviewedAt >= since) : logs;
    return kept.sort(byReviewTime);
  }

  async resetProgress(now: number): Promise<void> {
    await this.change([stores.words, stores.logs], async (tx) => {
      const words = await tx.getAll<Word>(stores.words);
      for (const word of words) {
        tx.put(stores.words, {
          ...word,
          ...initialWordState(now),
          dictationState: initialWordState(now),
          updatedAt: now,
        });
      }
      tx.clear(stores.logs);
    });
  }

  // ---- settings ----

  async getSettings(): Promise<Settings> {
    return this.read([stores.settings], readSettings);
  }

  async setSetting(key: string, value: string, _now: number): Promise<void> {
    await this.change([stores.settings], async (tx) => {
      tx.put(stores.settings, value, key);
    });
  }

  // ---- import ----

  async importWords(words: Word[], replaceState: boolean): Promise<ImportResult> {
    return this.change([stores.words, stores.groups], (tx) => mergeWords(tx, words, replaceState));
  }

  async seedImport(words: Word[], _now: number): Promise<ImportResult> {
    return this.change([stores.words, stores.groups, stores.settings], async (tx) => {
      if ((await tx.get(stores.settings, "seed_imported")) === "true") {
        return { inserted: 0, updated: 0, skipped: words.length, issues: [] };
      }
      const result = await mergeWords(tx, words, false);
      tx.put(stores.settings, "true", "seed_imported");
      return result;
    });
  }

  async restoreSeed(words: Word[], _now: number): Promise<ImportResult> {
    return this.change([stores.words, stores.groups, stores.settings], async (tx) => {
      const result = await mergeWords(tx, words, false);
      tx.put(stores.settings, "true", "seed_imported");
      return result;
    });
  }

  // ---- paths and files ----

  async getDatabasePath(): Promise<string> {
    return webStoragePath;
  }

  async getBackupDir(): Promise<string> {
    return webStoragePath;
  }

  /** Offers the text as a download; whether the browser saved it cannot be told. */
  async saveJsonFile(defaultName: string, content: string): Promise<string | null> {
    const blob = new Blob([content], { type: "application/json;charset=utf-8" });
    const url = URL.createObjectURL(blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = defaultName;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), downloadUrlLifetimeMs);
    return defaultName;
  }

  // ---- backups ----

  private backupName(dayKey: string, now: number, manual: boolean): string {
    if (!dayKeyPattern.test(dayKey)) throw new Error(webMessages.badDayKey);
    return manual
      ? `quillpad-backup-${dayKey}-${now}.sqlite3`
      : `quillpad-backup-${dayKey}.sqlite3`;
  }

  async createBackup(dayKey: string, now: number, manual: boolean): Promise<BackupInfo> {
    const fileName = this.backupName(dayKey, now, manual);
    return this.change(allStores, async (tx) => {
      const existing = await tx.get<BackupRecord>(stores.backups, fileName);
      if (existing) return backupInfo(existing);
      return this.addBackup(tx, fileName, now, await readBook(tx));
    });
  }

  /** Stores a backup of `book` under `fileName` made at `now`, and prunes the daily ones. */
  private async addBackup(tx: Tx, fileName: string, now: number, book: Book): Promise<BackupInfo> {
    const record = putBackup(tx, fileName, { createdAt: now, data: bookText(book) });
    const daily = (await tx.getAll<BackupRecord>(stores.backups))
      .filter((b) => b.fileName !== fileName && dailyBackupNamePattern.test(b.fileName))
      .concat(dailyBackupNamePattern.test(fileName) ? [record] : [])
      .sort(byNewest);
    for (const old of daily.slice(keptDailyBackups)) {
      tx.delete(stores.backups, old.fileName);
      tx.delete(stores.backupTexts, old.fileName);
    }
    return backupInfo(record);
  }

  async listBackups(): Promise<BackupInfo[]> {
    return this.read([stores.backups], async (tx) =>
      (await tx.getAll<BackupRecord>(stores.backups)).map(backupInfo).sort(byNewest),
    );
  }

  async restoreBackup(fileName: string, dayKey: string, now: number): Promise<BackupInfo> {
    if (!backupNamePattern.test(fileName)) throw new Error(webMessages.badBackupName);
    return this.change(allStores, async (tx) => {
      const text = await tx.get<string>(stores.backupTexts, fileName);
      if (text === undefined || !(await tx.get(stores.backups, fileName))) {
        throw new Error(webMessages.missingBackup);
      }
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch {
        throw new Error(webMessages.corruptBackup);
      }
      const lists = isPlainObject(parsed) ? [parsed.words, parsed.groups, parsed.logs] : [];
      if (!isPlainObject(parsed) || !lists.every(Array.isArray)) {
        throw new Error(webMessages.malformedBackup);
      }
      // A copy already under the safety copy's name would not hold today's book: the safety
      // copy takes the next free millisecond instead, as on the desktop.
      let stamp = now;
      while (await tx.get(stores.backups, this.backupName(dayKey, stamp, true))) stamp += 1;
      const safetyName = this.backupName(dayKey, stamp, true);
      const safety = await this.addBackup(tx, safetyName, stamp, await readBook(tx));
      // The safety copy and the restored book are stored together, or neither is.
      for (const name of bookStores) tx.clear(name);
      putBook(tx, bookFromValue(parsed, this.clock()));
      return safety;
    });
  }
}
