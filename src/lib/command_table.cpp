#include "lib/command_table.h"

#include <array>

#include "ai/ai_handlers.h"
#include "backup/backup_handlers.h"
#include "review/review_handlers.h"
#include "store/store_handlers.h"
#include "tts/speech_handlers.h"
#include "wordbook/export_handlers.h"
#include "wordbook/import_handlers.h"

namespace quillpad {

namespace {

// One row per command, grouped by the module that answers it. A module that
// lands keeps its commands and their handlers in its own folder (as
// store/store_handlers.h, review/review_handlers.h) and adds its rows here.
constexpr CommandRow kCommands[] = {
    // Words and groups.
    {"list_words", Runs::sync, handlers::list_words},
    {"insert_word", Runs::sync, handlers::insert_word},
    {"update_word", Runs::sync, handlers::update_word},
    {"delete_word", Runs::sync, handlers::delete_word},
    {"delete_words", Runs::sync, handlers::delete_words},
    {"set_words_enabled", Runs::sync, handlers::set_words_enabled},
    {"set_words_study_enabled", Runs::sync, handlers::set_words_study_enabled},
    {"set_words_dictation_enabled", Runs::sync, handlers::set_words_dictation_enabled},
    {"set_study_selection", Runs::sync, handlers::set_study_selection},
    {"set_words_group", Runs::sync, handlers::set_words_group},
    {"set_word_mark", Runs::sync, handlers::set_word_mark},
    {"list_groups", Runs::sync, handlers::list_groups},
    {"insert_group", Runs::sync, handlers::insert_group},
    {"update_group", Runs::sync, handlers::update_group},
    {"delete_group", Runs::sync, handlers::delete_group},
    // Settings.
    {"get_settings", Runs::sync, handlers::get_settings},
    {"set_setting", Runs::sync, handlers::set_setting},
    // Review.
    {"submit_review", Runs::sync, handlers::submit_review},
    {"undo_review", Runs::sync, handlers::undo_review},
    {"list_review_logs", Runs::sync, handlers::list_review_logs},
    {"reset_progress", Runs::sync, handlers::reset_progress},
    // Import.
    {"import_words", Runs::sync, handlers::import_words},
    {"seed_import", Runs::sync, handlers::seed_import},
    {"restore_seed", Runs::sync, handlers::restore_seed},
    // Export: the task reads the arguments; the dialog's wait and the write
    // run on the blocking pool.
    {"export_json_file", Runs::async, nullptr, handlers::export_json_file},
    // Backups.
    {"create_backup", Runs::sync, handlers::create_backup},
    {"list_backups", Runs::sync, handlers::list_backups},
    {"get_backup_dir", Runs::sync, handlers::get_backup_dir},
    {"get_database_path", Runs::sync, handlers::get_database_path},
    {"restore_backup", Runs::sync, handlers::restore_backup},
    // Speech. The two waiting commands start on the main thread and wait on
    // the blocking pool.
    {"tts_list_voices", Runs::started, nullptr, handlers::tts_list_voices},
    {"tts_speak", Runs::started, nullptr, handlers::tts_speak},
    {"tts_stop", Runs::sync, handlers::tts_stop},
    // Assistant. The two network commands start on the main thread and wait
    // for the service on the blocking pool.
    {"ai_chat_stream", Runs::started, nullptr, handlers::ai_chat_stream},
    {"ai_chat_cancel", Runs::sync, handlers::ai_chat_cancel},
    {"ai_list_models", Runs::started, nullptr, handlers::ai_list_models},
    {"ai_key_save", Runs::sync, handlers::ai_key_save},
    {"ai_key_load", Runs::sync, handlers::ai_key_load},
    {"ai_key_clear", Runs::sync, handlers::ai_key_clear},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

const CommandRow* find_command(std::string_view name) {
  // Byte for byte, case-sensitive.
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace quillpad
