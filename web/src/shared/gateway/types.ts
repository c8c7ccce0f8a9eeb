import type { ReviewLog, Word, WordGroup, WordMark } from "../records";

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
