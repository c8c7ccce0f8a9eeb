// The desktop shell's bridge object. The shell injects it into the page's global scope before any
// page script runs; its presence is the one test for running on the desktop.

/** Every command the native side answers. */
export type CommandName =
  | "list_words"
  | "insert_word"
  | "update_word"
  | "delete_word"
  | "delete_words"
  | "set_words_enabled"
  | "set_words_study_enabled"
  | "set_words_dictation_enabled"
  | "set_study_selection"
  | "set_words_group"
  | "set_word_mark"
  | "list_groups"
  | "insert_group"
  | "update_group"
  | "delete_group"
  | "get_settings"
  | "set_setting"
  | "submit_review"
  | "undo_review"
  | "list_review_logs"
  | "reset_progress"
  | "import_words"
  | "seed_import"
  | "restore_seed"
  | "export_json_file"
  | "create_backup"
  | "list_backups"
  | "get_backup_dir"
  | "get_database_path"
  | "restore_backup"
  | "tts_list_voices"
  | "tts_speak"
  | "tts_stop"
  | "ai_chat_stream"
  | "ai_chat_cancel"
  | "ai_list_models"
  | "ai_key_save"
  | "ai_key_load"
  | "ai_key_clear";

/** A callback channel: passed as a command argument, it receives the command's stream messages. */
export type HostChannel = object;

export interface HostChannelConstructor {
  new (onMessage: (message: unknown) => void): HostChannel;
}

export interface HostBridge {
  /** Sends one command with its argument object; resolves with the answer, rejects with its text. */
  invoke(command: string, args: object): Promise<unknown>;
  Channel: HostChannelConstructor;
}

declare global {
  interface Window {
    __QUILLPAD__?: HostBridge;
  }
}

/** True when a window exists and the shell has placed its bridge on it. */
export function hasHostBridge(): boolean {
  return typeof window !== "undefined" && "__QUILLPAD__" in window;
}

export function desktopBridge(): HostBridge | undefined {
  return hasHostBridge() ? window.__QUILLPAD__ : undefined;
}

/** Calls a native command directly; the rejection value is passed on unchanged. */
export function invoke(command: CommandName, args: object = {}): Promise<unknown> {
  const bridge = desktopBridge();
  if (!bridge) {
    return Promise.reject(new Error(`Quillpad host bridge missing for command ${command}`));
  }
  return bridge.invoke(command, args);
}
