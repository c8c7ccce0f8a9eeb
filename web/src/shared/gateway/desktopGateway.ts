import {
  applyWordPatch,
  type GroupPatch,
  type ReviewLog,
  type Word,
  type WordGroup,
  type WordMark,
  type WordPatch,
} from "../records";
import { invoke, type CommandName } from "../bridge";
import { toCommandError } from "./commandError";
import type {
  BackupInfo,
  CommandGateway,
  ImportResult,
  RecordedReview,
  ReviewEntry,
  ReviewStep,
  Settings,
} from "./types";

export const desktopKind = "desktop";

/** The native answer for a record that is not there, for the edits that look it up first. */
export const missingRecordMessage = "记录不存在或已被删除";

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

/**
 * The gateway inside the desktop window: one native command per method. The window is the only
 * writer of its database, and its writes go out one after another: an edit reads the stored
 * record and writes it back with only its own fields changed, and no other write of the window
 * may land between that read and that write.
 */
export class DesktopGateway implements CommandGateway {
  readonly kind = desktopKind;

  /** Settles when every write made so far has settled. */
  private writes: Promise<unknown> = Promise.resolve();

  /** Runs `task` once every earlier write of the window has settled. */
  private serial<T>(task: () => Promise<T>): Promise<T> {
    const result = this.writes.then(task);
    this.writes = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  /** One write command, in turn with the window's other writes. */
  private write<T>(command: CommandName, args: object = {}): Promise<T> {
    return this.serial(() => invokeCommand<T>(command, args));
  }

  recordReview<T extends ReviewEntry>(card: Word, step: ReviewStep<T>): Promise<RecordedReview<T>> {
    return this.serial(async () => {
      const entry = step(card);
      await invokeCommand("submit_review", { word: entry.word, log: entry.log });
      return { ...entry, before: card };
    });
  }

  takeBackReview(logId: string, _answered: Word, before: Word, skipLog: ReviewLog): Promise<void> {
    return this.write("undo_review", { logId, restoredWord: before, skipLog });
  }

  editWord(id: string, patch: WordPatch, now: number): Promise<Word> {
    return this.serial(async () => {
      // No native command reads one word, so the list is read: an edit is rare beside the
      // answers, and the whole stored record must go back with the learning state as stored.
      const stored = (await invokeCommand<Word[]>("list_words")).find((word) => word.id === id);
      if (!stored) throw new Error(missingRecordMessage);
      const edited = applyWordPatch(stored, patch, now);
      await invokeCommand("update_word", { word: edited });
      return edited;
    });
  }

  editGroup(id: string, patch: GroupPatch, now: number): Promise<WordGroup> {
    return this.serial(async () => {
      const groups = await invokeCommand<WordGroup[]>("list_groups");
      const stored = groups.find((group) => group.id === id);
      if (!stored) throw new Error(missingRecordMessage);
      const edited = { ...stored, ...patch, updatedAt: now };
      await invokeCommand("update_group", { group: edited });
      return edited;
    });
  }

  listWords(): Promise<Word[]> {
    return invokeCommand("list_words");
  }
  insertWord(word: Word): Promise<void> {
    return this.write("insert_word", { word });
  }
  updateWord(word: Word): Promise<void> {
    return this.write("update_word", { word });
  }
  setWordsEnabled(ids: string[], enabled: boolean): Promise<void> {
    return this.write("set_words_enabled", { ids, enabled });
  }
  setWordsDictationEnabled(ids: string[], enabled: boolean): Promise<void> {
    return this.write("set_words_dictation_enabled", { ids, enabled });
  }
  setWordsStudyEnabled(ids: string[], enabled: boolean): Promise<void> {
    return this.write("set_words_study_enabled", { ids, enabled });
  }
  setStudySelection(enableIds: string[], disableIds: string[]): Promise<void> {
    return this.write("set_study_selection", { enableIds, disableIds });
  }
  setWordsGroup(ids: string[], groupId: string | null | undefined, now: number): Promise<void> {
    return this.write("set_words_group", { ids, groupId, now });
  }
  setWordMark(id: string, mark: WordMark, now: number): Promise<void> {
    return this.write("set_word_mark", { id, mark, now });
  }
  deleteWord(id: string): Promise<void> {
    return this.write("delete_word", { id });
  }
  async deleteWords(ids: string[]): Promise<void> {
    if (ids.length === 0) return;
    // The native answer is the number of deleted words, which no caller needs.
    await this.write("delete_words", { ids });
  }
  listGroups(): Promise<WordGroup[]> {
    return invokeCommand("list_groups");
  }
  insertGroup(group: WordGroup): Promise<void> {
    return this.write("insert_group", { group });
  }
  updateGroup(group: WordGroup): Promise<void> {
    return this.write("update_group", { group });
  }
  deleteGroup(id: string): Promise<void> {
    return this.write("delete_group", { id });
  }
  submitReview(word: Word, log: ReviewLog): Promise<void> {
    return this.write("submit_review", { word, log });
  }
  undoReview(logId: string, restoredWord: Word, skipLog: ReviewLog): Promise<void> {
    return this.write("undo_review", { logId, restoredWord, skipLog });
  }
  listReviewLogs(since?: number | null): Promise<ReviewLog[]> {
    return invokeCommand("list_review_logs", { since: since ?? null });
  }
  getSettings(): Promise<Settings> {
    return invokeCommand("get_settings");
  }
  setSetting(key: string, value: string, now: number): Promise<void> {
    return this.write("set_setting", { key, value, now });
  }
  importWords(words: Word[], replaceState: boolean): Promise<ImportResult> {
    return this.serial(() => invokeImport("import_words", { words, replaceState }));
  }
  seedImport(words: Word[], now: number): Promise<ImportResult> {
    return this.serial(() => invokeImport("seed_import", { words, now }));
  }
  restoreSeed(words: Word[], now: number): Promise<ImportResult> {
    return this.serial(() => invokeImport("restore_seed", { words, now }));
  }
  resetProgress(now: number): Promise<void> {
    return this.write("reset_progress", { now });
  }
  getDatabasePath(): Promise<string> {
    return invokeCommand("get_database_path");
  }
  saveJsonFile(defaultName: string, content: string): Promise<string | null> {
    // The dialog waits on the learner and writes no record: it holds up no write.
    return invokeCommand("export_json_file", { defaultName, content });
  }
  createBackup(dayKey: string, now: number, manual: boolean): Promise<BackupInfo> {
    return this.write("create_backup", { dayKey, now, manual });
  }
  listBackups(): Promise<BackupInfo[]> {
    return invokeCommand("list_backups");
  }
  getBackupDir(): Promise<string> {
    return invokeCommand("get_backup_dir");
  }
  restoreBackup(fileName: string, dayKey: string, now: number): Promise<BackupInfo> {
    return this.write("restore_backup", { fileName, dayKey, now });
  }
}
