import type { GroupPatch, ReviewLog, Word, WordGroup, WordMark, WordPatch } from "../records";

/** One record of a word-list file that was not imported (index -1: the file as a whole). */
export interface ImportIssue {
  index: number;
  word: string;
  message: string;
}

export interface ImportResult {
  inserted: number;
  updated: number;
  skipped: number;
  issues: ImportIssue[];
}

export interface BackupInfo {
  fileName: string;
  createdAt: number;
  size: number;
}

export type Settings = Record<string, string>;

/** What one answer or skip stores: the word with its new learning state, and the answer's log. */
export interface ReviewEntry {
  word: Word;
  log: ReviewLog;
}

/**
 * The scheduler's step for one answer or skip, as a pure function of the word as stored: the
 * gateway runs it over the stored word at the moment the answer is written, so an answer always
 * counts over every answer, reset or restore stored before it.
 */
export type ReviewStep<T extends ReviewEntry> = (stored: Word) => T;

/** What `recordReview` stored: the step's answer, and the word as stored just before it. */
export type RecordedReview<T extends ReviewEntry> = T & { before: Word };

/** Every storage, import, export, backup and path operation of the page. */
export interface CommandGateway {
  readonly kind: string;
  listWords(): Promise<Word[]>;
  insertWord(word: Word): Promise<void>;
  updateWord(word: Word): Promise<void>;
  setWordsEnabled(ids: string[], enabled: boolean): Promise<void>;
  setWordsDictationEnabled(ids: string[], enabled: boolean): Promise<void>;
  setWordsStudyEnabled(ids: string[], enabled: boolean): Promise<void>;
  setStudySelection(enableIds: string[], disableIds: string[]): Promise<void>;
  setWordsGroup(ids: string[], groupId: string | null | undefined, now: number): Promise<void>;
  setWordMark(id: string, mark: WordMark, now: number): Promise<void>;
  deleteWord(id: string): Promise<void>;
  deleteWords(ids: string[]): Promise<void>;
  listGroups(): Promise<WordGroup[]>;
  insertGroup(group: WordGroup): Promise<void>;
  updateGroup(group: WordGroup): Promise<void>;
  deleteGroup(id: string): Promise<void>;
  submitReview(word: Word, log: ReviewLog): Promise<void>;
  undoReview(logId: string, restoredWord: Word, skipLog: ReviewLog): Promise<void>;
  listReviewLogs(since?: number | null): Promise<ReviewLog[]>;
  /**
   * Records an answer or a skip of the card `card`: `step` runs over the word as stored when the
   * answer is written, and the learning state it makes and its log are stored together. Answers
   * what was stored. The desktop window is the only writer of its database and ends a session
   * after a reset or a restore, so there the step runs over `card`.
   */
  recordReview<T extends ReviewEntry>(card: Word, step: ReviewStep<T>): Promise<RecordedReview<T>>;
  /**
   * Takes back the answer logged as `logId`, which stored `answered`: the word gets `before`'s
   * learning state again and `skipLog` takes the answer's place. Refused when the word's learning
   * state is no longer what the answer stored (another tab answered it, or reset or restored the
   * book since), so an older state is never put back.
   */
  takeBackReview(logId: string, answered: Word, before: Word, skipLog: ReviewLog): Promise<void>;
  /** Writes the fields of `patch` over the word as stored at that moment; answers the stored word. */
  editWord(id: string, patch: WordPatch, now: number): Promise<Word>;
  /** Writes the fields of `patch` over the group as stored at that moment; answers it. */
  editGroup(id: string, patch: GroupPatch, now: number): Promise<WordGroup>;
  getSettings(): Promise<Settings>;
  setSetting(key: string, value: string, now: number): Promise<void>;
  importWords(words: Word[], replaceState: boolean): Promise<ImportResult>;
  seedImport(words: Word[], now: number): Promise<ImportResult>;
  restoreSeed(words: Word[], now: number): Promise<ImportResult>;
  resetProgress(now: number): Promise<void>;
  getDatabasePath(): Promise<string>;
  /** Answers the saved path, or null when the learner cancelled. */
  saveJsonFile(defaultName: string, content: string): Promise<string | null>;
  createBackup(dayKey: string, now: number, manual: boolean): Promise<BackupInfo>;
  listBackups(): Promise<BackupInfo[]>;
  getBackupDir(): Promise<string>;
  restoreBackup(fileName: string, dayKey: string, now: number): Promise<BackupInfo>;
}
