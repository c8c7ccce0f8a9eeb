// The browser fallback store: the whole word book, the review logs, the settings and a set of
// backups kept in the browser (two JSON text entries, see webEntries.ts), answering the same
// methods as the desktop gateway. Every method reads the stored text afresh; a change reads,
// changes and writes it as one step of the entries, so a change made meanwhile by another tab of
// the page lands wholly before or wholly after it, never between. Nothing is cached between calls,
// so answers and stored records never share objects with the caller. The calls of one page also
// run one after another, in the order they were made. Each committed change is announced to the
// other tabs, which read what they show afresh.

import {
  applyWordPatch,
  initialWordState,
  sameLearningState,
  type GroupPatch,
  type WordPatch,
  isWordMark,
  sanitizeWordState,
  withLearningState,
  withStoredLearningState,
  type ReviewLog,
  type Word,
  type WordGroup,
  type WordMark,
} from "../records";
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
import { IndexedDbEntries, type EntryChange, type EntryStore } from "./webEntries";

export const webDbKey = "quillpad.webdb.v1";
export const webBackupsKey = "quillpad.webbackups.v1";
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
  // The desktop database's own answer when a word would name a group that is not there.
  missingGroupKey: "FOREIGN KEY constraint failed",
} as const;

export interface WebDatabase {
  words: Word[];
  groups: WordGroup[];
  logs: ReviewLog[];
  settings: Settings;
}

interface BackupEntry {
  createdAt: number;
  data: string;
}

type BackupStore = Record<string, BackupEntry>;

function emptyDatabase(): WebDatabase {
  return { words: [], groups: [], logs: [], settings: {} };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The entries of a stored list that are records at all; anything else is dropped. */
function recordEntries(value: unknown): Record<string, unknown>[] {
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
}

function repairStoredWord(stored: Record<string, unknown>, now: number): Word {
  const enabled = stored.enabled !== false;
  const fallback = typeof stored.nextReviewAt === "number" ? stored.nextReviewAt : now;
  return {
    ...stored,
    enabled,
    dictationEnabled:
      typeof stored.dictationEnabled === "boolean" ? stored.dictationEnabled : enabled,
    dictationState: sanitizeWordState(stored.dictationState, fallback),
    studyEnabled: stored.studyEnabled !== false,
    groupId: (stored.groupId as string | null | undefined) ?? null,
    mark: isWordMark(stored.mark) ? stored.mark : "none",
  } as Word;
}

/** The stored database text read as a database; anything unreadable reads as the empty one. */
function parseDatabase(text: string | null, now: number): WebDatabase {
  if (text === null) return emptyDatabase();
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return emptyDatabase();
  }
  if (!isPlainObject(parsed)) return emptyDatabase();
  return {
    words: recordEntries(parsed.words).map((word) => repairStoredWord(word, now)),
    groups: recordEntries(parsed.groups) as unknown as WordGroup[],
    logs: recordEntries(parsed.logs) as unknown as ReviewLog[],
    settings: isPlainObject(parsed.settings) ? (parsed.settings as Settings) : {},
  };
}

function parseBackupStore(text: string | null): BackupStore {
  try {
    const parsed: unknown = JSON.parse(text ?? "{}");
    return isPlainObject(parsed) ? (parsed as BackupStore) : {};
  } catch {
    return {};
  }
}

/** A change that found nothing to store and answers `result`. */
function nothingStored<T>(result: T): EntryChange<T> {
  return { writes: {}, result };
}

function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

function backupInfo(fileName: string, entry: BackupEntry): BackupInfo {
  return { fileName, createdAt: entry.createdAt, size: utf8Length(entry.data) };
}

function byNewest(a: { createdAt: number }, b: { createdAt: number }): number {
  return b.createdAt - a.createdAt;
}

function mergeWords(db: WebDatabase, words: Word[], replaceState: boolean): ImportResult {
  const result: ImportResult = { inserted: 0, updated: 0, skipped: 0, issues: [] };
  for (const incoming of words) {
    const index = db.words.findIndex((w) => w.normalizedWord === incoming.normalizedWord);
    const found = db.words[index];
    if (!found) {
      const groupId = incoming.groupId;
      if (groupId != null && !db.groups.some((g) => g.id === groupId)) {
        throw new Error(webMessages.missingGroupKey);
      }
      db.words.push(incoming);
      result.inserted += 1;
    } else if (replaceState) {
      db.words[index] = {
        ...incoming,
        id: found.id,
        createdAt: found.createdAt,
        enabled: found.enabled,
        dictationEnabled: found.dictationEnabled,
        dictationState: found.dictationState,
        studyEnabled: found.studyEnabled,
        groupId: found.groupId,
        mark: found.mark,
      };
      result.updated += 1;
    } else {
      result.skipped += 1;
    }
  }
  return result;
}

type SwitchKey = "enabled" | "studyEnabled" | "dictationEnabled";

export class WebGateway implements CommandGateway {
  readonly kind = webKind;

  /** Settles when every call made so far has settled. */
  private queue: Promise<unknown> = Promise.resolve();

  /**
   * @param entries where both entries live; the browser's IndexedDB unless a test gives another
   * @param clock the current time, used only for repairing stored words that lack a review time
   * @param tabs where each committed change is announced to the other tabs of the page
   */
  constructor(
    private readonly entries: EntryStore = new IndexedDbEntries([webDbKey, webBackupsKey]),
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

  async load(): Promise<WebDatabase> {
    return parseDatabase(await this.entries.read(webDbKey), this.clock());
  }

  async loadBackupStore(): Promise<BackupStore> {
    return parseBackupStore(await this.entries.read(webBackupsKey));
  }

  guardDuplicate(db: WebDatabase, word: Word, ignoreId?: string): void {
    const clash = db.words.some(
      (w) => w.normalizedWord === word.normalizedWord && w.id !== ignoreId,
    );
    if (clash) throw new Error(webMessages.duplicateWord);
  }

  guardGroupName(db: WebDatabase, group: WordGroup): void {
    const name = group.name.toLowerCase();
    const clash = db.groups.some((g) => g.id !== group.id && g.name.toLowerCase() === name);
    if (clash) throw new Error(webMessages.duplicateGroup);
  }

  /** A word may name only a group that is stored, as the desktop database's foreign key holds. */
  guardGroupKey(db: WebDatabase, groupId: string | null | undefined): void {
    if (groupId == null) return;
    if (!db.groups.some((g) => g.id === groupId)) throw new Error(webMessages.missingGroupKey);
  }

  mergeWords(db: WebDatabase, words: Word[], replaceState: boolean): ImportResult {
    return mergeWords(db, words, replaceState);
  }

  pruneDailyBackups(store: BackupStore): void {
    const daily = Object.entries(store)
      .filter(([name]) => dailyBackupNamePattern.test(name))
      .sort(([, a], [, b]) => byNewest(a, b));
    for (const [name] of daily.slice(keptDailyBackups)) delete store[name];
  }

  /**
   * Runs `change` over the texts under `keys` as one step of the entries, after every earlier call
   * of this page; once it has stored anything, the other tabs are told.
   */
  private commit<T>(
    keys: readonly string[],
    change: (texts: (string | null)[]) => EntryChange<T>,
  ): Promise<T> {
    return this.serial(async () => {
      let wrote = false;
      const result = await this.entries.update(keys, (texts) => {
        const answer = change(texts);
        wrote = Object.keys(answer.writes).length > 0;
        return answer;
      });
      if (wrote) this.tabs.announce();
      return result;
    });
  }

  /** Changes the database as stored at this moment and stores it whole. */
  private change<T>(apply: (db: WebDatabase) => T): Promise<T> {
    return this.commit([webDbKey], ([text]) => {
      const db = parseDatabase(text ?? null, this.clock());
      const result = apply(db);
      return { writes: { [webDbKey]: JSON.stringify(db) }, result };
    });
  }

  private read<T>(pick: (db: WebDatabase) => T): Promise<T> {
    return this.serial(async () => pick(await this.load()));
  }

  private findWordIndex(db: WebDatabase, id: string): number {
    const index = db.words.findIndex((w) => w.id === id);
    if (index < 0) throw new Error(webMessages.missingWord);
    return index;
  }

  private async setSwitch(ids: string[], key: SwitchKey, value: boolean): Promise<void> {
    if (ids.length === 0) return;
    const listed = new Set(ids);
    await this.change((db) => {
      for (const word of db.words) if (listed.has(word.id)) word[key] = value;
    });
  }

  // ---- words ----

  async listWords(): Promise<Word[]> {
    return this.read((db) => db.words);
  }

  async insertWord(word: Word): Promise<void> {
    await this.change((db) => {
      this.guardDuplicate(db, word);
      this.guardGroupKey(db, word.groupId);
      db.words.push(word);
    });
  }

  async updateWord(word: Word): Promise<void> {
    await this.change((db) => {
      const index = this.findWordIndex(db, word.id);
      this.guardDuplicate(db, word, word.id);
      this.guardGroupKey(db, word.groupId);
      // The edit was built from this page's copy, which may be older than the stored word.
      db.words[index] = withStoredLearningState(word, db.words[index] as Word);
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
    const disable = new Set(disableIds);
    await this.change((db) => {
      for (const word of db.words) {
        if (enable.has(word.id)) word.studyEnabled = true;
        else if (disable.has(word.id)) word.studyEnabled = false;
      }
    });
  }

  async setWordsGroup(ids: string[], groupId: string | null | undefined, now: number) {
    if (ids.length === 0) return;
    const listed = new Set(ids);
    await this.change((db) => {
      this.guardGroupKey(db, groupId);
      for (const word of db.words) {
        if (!listed.has(word.id)) continue;
        word.groupId = groupId ?? null;
        word.updatedAt = now;
      }
    });
  }

  async setWordMark(id: string, mark: WordMark, now: number): Promise<void> {
    await this.change((db) => {
      const word = db.words[this.findWordIndex(db, id)] as Word;
      word.mark = mark;
      word.updatedAt = now;
    });
  }

  async deleteWord(id: string): Promise<void> {
    return this.deleteWords([id]);
  }

  async deleteWords(ids: string[]): Promise<void> {
    if (ids.length === 0) return;
    const listed = new Set(ids);
    await this.change((db) => {
      db.words = db.words.filter((w) => !listed.has(w.id));
      db.logs = db.logs.filter((log) => !listed.has(log.wordId));
    });
  }

  // ---- groups ----

  async listGroups(): Promise<WordGroup[]> {
    return this.read((db) => db.groups);
  }

  async insertGroup(group: WordGroup): Promise<void> {
    await this.change((db) => {
      this.guardGroupName(db, group);
      db.groups.push(group);
    });
  }

  async updateGroup(group: WordGroup): Promise<void> {
    await this.change((db) => {
      const index = db.groups.findIndex((g) => g.id === group.id);
      if (index < 0) throw new Error(webMessages.missingGroup);
      this.guardGroupName(db, group);
      db.groups[index] = group;
    });
  }

  async deleteGroup(id: string): Promise<void> {
    await this.change((db) => {
      db.groups = db.groups.filter((g) => g.id !== id);
      for (const word of db.words) if (word.groupId === id) word.groupId = null;
    });
  }

  // ---- reviews ----

  async submitReview(word: Word, log: ReviewLog): Promise<void> {
    await this.change((db) => {
      // An answer writes only the learning state; an edit made while the card showed stays.
      const index = this.findWordIndex(db, word.id);
      db.words[index] = withLearningState(db.words[index] as Word, word);
      db.logs.push(log);
    });
  }

  async undoReview(logId: string, restoredWord: Word, skipLog: ReviewLog): Promise<void> {
    await this.change((db) => {
      const logIndex = db.logs.findIndex((log) => log.id === logId);
      if (logIndex < 0) throw new Error(webMessages.missingLog);
      const index = this.findWordIndex(db, restoredWord.id);
      db.words[index] = withLearningState(db.words[index] as Word, restoredWord);
      db.logs.splice(logIndex, 1);
      db.logs.push(skipLog);
    });
  }

  async recordReview<T extends ReviewEntry>(
    card: Word,
    step: ReviewStep<T>,
  ): Promise<RecordedReview<T>> {
    return this.change((db) => {
      const index = this.findWordIndex(db, card.id);
      const before = db.words[index] as Word;
      const entry = step(before);
      db.words[index] = withLearningState(before, entry.word);
      db.logs.push(entry.log);
      return { ...entry, word: db.words[index] as Word, before };
    });
  }

  async takeBackReview(
    logId: string,
    answered: Word,
    before: Word,
    skipLog: ReviewLog,
  ): Promise<void> {
    await this.change((db) => {
      const logIndex = db.logs.findIndex((log) => log.id === logId);
      if (logIndex < 0) throw new Error(webMessages.missingLog);
      const index = this.findWordIndex(db, answered.id);
      const stored = db.words[index] as Word;
      if (!sameLearningState(stored, answered)) throw new Error(webMessages.answerOvertaken);
      db.words[index] = withLearningState(stored, before);
      db.logs.splice(logIndex, 1);
      db.logs.push(skipLog);
    });
  }

  async editWord(id: string, patch: WordPatch, now: number): Promise<Word> {
    return this.change((db) => {
      const index = this.findWordIndex(db, id);
      const edited = applyWordPatch(db.words[index] as Word, patch, now);
      this.guardDuplicate(db, edited, id);
      this.guardGroupKey(db, edited.groupId);
      db.words[index] = edited;
      return edited;
    });
  }

  async editGroup(id: string, patch: GroupPatch, now: number): Promise<WordGroup> {
    return this.change((db) => {
      const index = db.groups.findIndex((g) => g.id === id);
      if (index < 0) throw new Error(webMessages.missingGroup);
      const edited = { ...(db.groups[index] as WordGroup), ...patch, updatedAt: now };
      this.guardGroupName(db, edited);
      db.groups[index] = edited;
      return edited;
    });
  }

  async listReviewLogs(since?: number | null): Promise<ReviewLog[]> {
    const logs = await this.read((db) => db.logs);
    return typeof since === "number" ? logs.filter((log) => log.reviewedAt >= since) : logs;
  }

  async resetProgress(now: number): Promise<void> {
    await this.change((db) => {
      db.words = db.words.map((word) => ({
        ...word,
        ...initialWordState(now),
        dictationState: initialWordState(now),
        updatedAt: now,
      }));
      db.logs = [];
    });
  }

  // ---- settings ----

  async getSettings(): Promise<Settings> {
    return this.read((db) => db.settings);
  }

  async setSetting(key: string, value: string, _now: number): Promise<void> {
    await this.change((db) => {
      db.settings[key] = value;
    });
  }

  // ---- import ----

  async importWords(words: Word[], replaceState: boolean): Promise<ImportResult> {
    return this.change((db) => mergeWords(db, words, replaceState));
  }

  async seedImport(words: Word[], _now: number): Promise<ImportResult> {
    return this.commit([webDbKey], ([text]) => {
      const db = parseDatabase(text ?? null, this.clock());
      if (db.settings.seed_imported === "true") {
        return nothingStored({ inserted: 0, updated: 0, skipped: words.length, issues: [] });
      }
      const result = mergeWords(db, words, false);
      db.settings.seed_imported = "true";
      return { writes: { [webDbKey]: JSON.stringify(db) }, result };
    });
  }

  async restoreSeed(words: Word[], _now: number): Promise<ImportResult> {
    return this.change((db) => {
      const result = mergeWords(db, words, false);
      db.settings.seed_imported = "true";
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
    return this.commit([webDbKey, webBackupsKey], ([dbText, backupsText]) => {
      const backups = parseBackupStore(backupsText ?? null);
      const existing = backups[fileName];
      if (existing) return nothingStored(backupInfo(fileName, existing));
      const db = parseDatabase(dbText ?? null, this.clock());
      const info = this.addBackup(backups, fileName, now, db);
      return { writes: { [webBackupsKey]: JSON.stringify(backups) }, result: info };
    });
  }

  /** Adds a backup of `db` under `fileName` made at `now`, and prunes the daily ones. */
  private addBackup(
    backups: BackupStore,
    fileName: string,
    now: number,
    db: WebDatabase,
  ): BackupInfo {
    const entry = { createdAt: now, data: JSON.stringify(db) };
    backups[fileName] = entry;
    this.pruneDailyBackups(backups);
    return backupInfo(fileName, entry);
  }

  async listBackups(): Promise<BackupInfo[]> {
    const store = await this.serial(() => this.loadBackupStore());
    return Object.entries(store)
      .map(([fileName, entry]) => backupInfo(fileName, entry))
      .sort(byNewest);
  }

  async restoreBackup(fileName: string, dayKey: string, now: number): Promise<BackupInfo> {
    if (!backupNamePattern.test(fileName)) throw new Error(webMessages.badBackupName);
    return this.commit([webDbKey, webBackupsKey], ([dbText, backupsText]) => {
      const backups = parseBackupStore(backupsText ?? null);
      const entry = backups[fileName];
      if (!entry) throw new Error(webMessages.missingBackup);
      let parsed: unknown;
      try {
        parsed = JSON.parse(entry.data);
      } catch {
        throw new Error(webMessages.corruptBackup);
      }
      const lists = isPlainObject(parsed) ? [parsed.words, parsed.groups, parsed.logs] : [];
      if (lists.length === 0 || !lists.every(Array.isArray)) {
        throw new Error(webMessages.malformedBackup);
      }
      // A copy already under the safety copy's name would not hold today's database: the safety
      // copy takes the next free millisecond instead, as on the desktop.
      let stamp = now;
      while (backups[this.backupName(dayKey, stamp, true)]) stamp += 1;
      const safetyName = this.backupName(dayKey, stamp, true);
      const db = parseDatabase(dbText ?? null, this.clock());
      const safety = this.addBackup(backups, safetyName, stamp, db);
      // The safety copy and the restored book are stored together, or neither is.
      return {
        writes: { [webBackupsKey]: JSON.stringify(backups), [webDbKey]: entry.data },
        result: safety,
      };
    });
  }
}
