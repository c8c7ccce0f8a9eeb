import type { ReviewLog, Word, WordGroup, WordMark } from "../records";
import { invoke, type CommandName } from "../bridge";
import { toCommandError } from "./commandError";
import type { BackupInfo, CommandGateway, ImportResult, Settings } from "./types";

export const desktopKind = "desktop";

/** Calls one native command; a rejection becomes the `Error` that `toCommandError` makes of it. */
export async function invokeCommand<T>(command: CommandName, args: object = {}): Promise<T> {
  try {
    return (await invoke(command, args)) as T;
  } catch (rejection) {
    throw toCommandError(rejection);
  }
}

async function invokeImport(command: CommandName, args: object): Promise<ImportResult> {
  const counts = await invokeCommand<Omit<ImportResult, "issues">>(command, args);
  return { ...counts, issues: [] };
}

/** The gateway inside the desktop window: one native command per method. */
export class DesktopGateway implements CommandGateway {
  readonly kind = desktopKind;

  listWords(): Promise<Word[]> {
    return invokeCommand("list_words");
  }
  insertWord(word: Word): Promise<void> {
    return invokeCommand("insert_word", { word });
  }
  updateWord(word: Word): Promise<void> {
    return invokeCommand("update_word", { word });
  }
  setWordsEnabled(ids: string[], enabled: boolean): Promise<void> {
    return invokeCommand("set_words_enabled", { ids, enabled });
  }
  setWordsDictationEnabled(ids: string[], enabled: boolean): Promise<void> {
    return invokeCommand("set_words_dictation_enabled", { ids, enabled });
  }
  setWordsStudyEnabled(ids: string[], enabled: boolean): Promise<void> {
    return invokeCommand("set_words_study_enabled", { ids, enabled });
  }
  setStudySelection(enableIds: string[], disableIds: string[]): Promise<void> {
    return invokeCommand("set_study_selection", { enableIds, disableIds });
  }
  setWordsGroup(ids: string[], groupId: string | null | undefined, now: number): Promise<void> {
    return invokeCommand("set_words_group", { ids, groupId, now });
  }
  setWordMark(id: string, mark: WordMark, now: number): Promise<void> {
    return invokeCommand("set_word_mark", { id, mark, now });
  }
  deleteWord(id: string): Promise<void> {
    return invokeCommand("delete_word", { id });
  }
  async deleteWords(ids: string[]): Promise<void> {
    if (ids.length === 0) return;
    // The native answer is the number of deleted words, which no caller needs.
    await invokeCommand("delete_words", { ids });
  }
  listGroups(): Promise<WordGroup[]> {
    return invokeCommand("list_groups");
  }
  insertGroup(group: WordGroup): Promise<void> {
    return invokeCommand("insert_group", { group });
  }
  updateGroup(group: WordGroup): Promise<void> {
    return invokeCommand("update_group", { group });
  }
  deleteGroup(id: string): Promise<void> {
    return invokeCommand("delete_group", { id });
  }
  submitReview(word: Word, log: ReviewLog): Promise<void> {
    return invokeCommand("submit_review", { word, log });
  }
  undoReview(logId: string, restoredWord: Word, skipLog: ReviewLog): Promise<void> {
    return invokeCommand("undo_review", { logId, restoredWord, skipLog });
  }
  listReviewLogs(since?: number | null): Promise<ReviewLog[]> {
    return invokeCommand("list_review_logs", { since: since ?? null });
  }
  getSettings(): Promise<Settings> {
    return invokeCommand("get_settings");
  }
  setSetting(key: string, value: string, now: number): Promise<void> {
    return invokeCommand("set_setting", { key, value, now });
  }
  importWords(words: Word[], replaceState: boolean): Promise<ImportResult> {
    return invokeImport("import_words", { words, replaceState });
  }
  seedImport(words: Word[], now: number): Promise<ImportResult> {
    return invokeImport("seed_import", { words, now });
  }
  restoreSeed(words: Word[], now: number): Promise<ImportResult> {
    return invokeImport("restore_seed", { words, now });
  }
  resetProgress(now: number): Promise<void> {
    return invokeCommand("reset_progress", { now });
  }
  getDatabasePath(): Promise<string> {
    return invokeCommand("get_database_path");
  }
  saveJsonFile(defaultName: string, content: string): Promise<string | null> {
    return invokeCommand("export_json_file", { defaultName, content });
  }
  createBackup(dayKey: string, now: number, manual: boolean): Promise<BackupInfo> {
    return invokeCommand("create_backup", { dayKey, now, manual });
  }
  listBackups(): Promise<BackupInfo[]> {
    return invokeCommand("list_backups");
  }
  getBackupDir(): Promise<string> {
    return invokeCommand("get_backup_dir");
  }
  restoreBackup(fileName: string, dayKey: string, now: number): Promise<BackupInfo> {
    return invokeCommand("restore_backup", { fileName, dayKey, now });
  }
}
