// The one map from a native command call (its name and argument object, as the page sends them)
// to the gateway method that answers it in a store, with the arguments in the method's order.
// The fake bridge answers its storage commands through it, and the table of command cases runs
// the browser store through it. Answers are the store's own: the native shapes (the count of
// `delete_words`, import counts without `issues`) are the fake bridge's business.

import type { CommandName } from "../bridge";
import type { CommandGateway } from "../gateway/types";
import type { ReviewLog, Word, WordGroup, WordMark } from "../records";

export type CommandArgs = Record<string, unknown>;
export type StoreCall = (args: CommandArgs) => Promise<unknown>;

/** The commands that a store answers: every command but speech and the assistant's. */
export type StoreCommandName = Exclude<CommandName, `tts_${string}` | `ai_${string}`>;

export function storeCommands(store: CommandGateway): Record<StoreCommandName, StoreCall> {
  const ids = (a: CommandArgs) => a.ids as string[];
  const word = (a: CommandArgs, key = "word") => a[key] as Word;
  const log = (a: CommandArgs, key = "log") => a[key] as ReviewLog;
  const group = (a: CommandArgs) => a.group as WordGroup;
  const now = (a: CommandArgs) => a.now as number;
  const text = (a: CommandArgs, key: string) => a[key] as string;
  return {
    list_words: () => store.listWords(),
    insert_word: (a) => store.insertWord(word(a)),
    update_word: (a) => store.updateWord(word(a)),
    delete_word: (a) => store.deleteWord(text(a, "id")),
    delete_words: (a) => store.deleteWords(ids(a)),
    set_words_enabled: (a) => store.setWordsEnabled(ids(a), a.enabled as boolean),
    set_words_study_enabled: (a) => store.setWordsStudyEnabled(ids(a), a.enabled as boolean),
    set_words_dictation_enabled: (a) =>
      store.setWordsDictationEnabled(ids(a), a.enabled as boolean),
    set_study_selection: (a) =>
      store.setStudySelection(a.enableIds as string[], a.disableIds as string[]),
    set_words_group: (a) =>
      store.setWordsGroup(ids(a), a.groupId as string | null | undefined, now(a)),
    set_word_mark: (a) => store.setWordMark(text(a, "id"), a.mark as WordMark, now(a)),
    list_groups: () => store.listGroups(),
    insert_group: (a) => store.insertGroup(group(a)),
    update_group: (a) => store.updateGroup(group(a)),
    delete_group: (a) => store.deleteGroup(text(a, "id")),
    get_settings: () => store.getSettings(),
    set_setting: (a) => store.setSetting(text(a, "key"), text(a, "value"), now(a)),
    submit_review: (a) => store.submitReview(word(a), log(a)),
    undo_review: (a) =>
      store.undoReview(text(a, "logId"), word(a, "restoredWord"), log(a, "skipLog")),
    list_review_logs: (a) => store.listReviewLogs(a.since as number | null | undefined),
    reset_progress: (a) => store.resetProgress(now(a)),
    import_words: (a) => store.importWords(a.words as Word[], a.replaceState as boolean),
    seed_import: (a) => store.seedImport(a.words as Word[], now(a)),
    restore_seed: (a) => store.restoreSeed(a.words as Word[], now(a)),
    export_json_file: (a) => store.saveJsonFile(text(a, "defaultName"), text(a, "content")),
    create_backup: (a) => store.createBackup(text(a, "dayKey"), now(a), a.manual as boolean),
    list_backups: () => store.listBackups(),
    get_backup_dir: () => store.getBackupDir(),
    get_database_path: () => store.getDatabasePath(),
    restore_backup: (a) => store.restoreBackup(text(a, "fileName"), text(a, "dayKey"), now(a)),
  };
}
