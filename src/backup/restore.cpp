#include "backup/restore.h"

#include <array>
#include <cstdint>
#include <system_error>
#include <vector>

#include "backup/backup_commands.h"
#include "backup/backup_names.h"
#include "platform/os_error.h"
#include "store/database.h"

namespace quillpad::backup {

namespace fs = std::filesystem;

namespace {

// The six columns that later versions added to `words`, in table order, each
// with the expression that stands in for it when an older file lacks it.
struct LaterColumn {
  const char* name;
  const char* absent;
};
constexpr std::array<LaterColumn, 6> kLaterColumns = {{
    {"enabled", "1"},
    {"group_id", "NULL"},
    {"study_enabled", "1"},
    {"mark", "'none'"},
    {"dictation_enabled", nullptr},  // the file's enabled when it has one, else 1
    {"dictation_state", "NULL"},
}};

// The 26 columns every layout has had, in table order.
constexpr const char* kFirstColumns =
    "id, word, normalized_word, meanings, accepted_answers, phonetic, example_sentence, notes, "
    "category, tags, difficulty, weight, stability_days, interval_days, ease_factor, "
    "repetitions, consecutive_correct, attempt_count, correct_count, wrong_count, hint_count, "
    "last_result, last_reviewed_at, next_review_at, created_at, updated_at";

bool backup_has_column(sqlite::Connection& connection, std::string_view column) {
  sqlite::Statement info = connection.prepare("PRAGMA backup_db.table_info(words)");
  while (info.step()) {
    if (info.column_type(1) == sqlite::ColumnType::text && info.column_text(1) == column) {
      return true;
    }
  }
  return false;
}

bool backup_has_table(sqlite::Connection& connection, std::string_view table) {
  sqlite::Statement probe = connection.prepare(
      "SELECT 1 FROM backup_db.sqlite_master WHERE type = 'table' AND name = ?1");
  probe.bind_text(1, table);
  return probe.step();
}

// The INSERT ... SELECT of the words, the later columns read from the file
// where it has them.
std::string words_statement(sqlite::Connection& connection) {
  std::array<bool, kLaterColumns.size()> present{};
  for (size_t i = 0; i < kLaterColumns.size(); ++i) {
    present[i] = backup_has_column(connection, kLaterColumns[i].name);
  }
  std::string sql = "INSERT INTO words (" + std::string(store::WORD_COLUMNS) + ")\n        SELECT " +
                    kFirstColumns;
  for (size_t i = 0; i < kLaterColumns.size(); ++i) {
    sql += ", ";
    if (present[i]) {
      sql += kLaterColumns[i].name;
    } else if (kLaterColumns[i].absent != nullptr) {
      sql += kLaterColumns[i].absent;
    } else {
      sql += present[0] ? "enabled" : "1";  // dictation follows practice
    }
  }
  sql += "\n        FROM backup_db.words";
  return sql;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Steps 2 to 6 of a restore, on the attached file.
std::optional<std::string> replace_from_attached(sqlite::Connection& connection) {
  try {
    sqlite::Statement check = connection.prepare("PRAGMA backup_db.quick_check");
    if (!check.step()) return std::string(kCheckFailedPrefix) + sqlite::DbError::no_row().what();
    if (check.column_type(0) != sqlite::ColumnType::text) {
      return std::string(kCheckFailedPrefix) + "Invalid column type at index 0: expected text";
    }
    std::string verdict(check.column_text(0));
    if (!equals_ignoring_ascii_case(verdict, "ok")) return std::string(kDamagedPrefix) + verdict;
  } catch (const sqlite::DbError& error) {
    return std::string(kCheckFailedPrefix) + error.what();
  }

  try {
    std::string words = words_statement(connection);
    bool groups = backup_has_table(connection, "word_groups");
    bool logs = backup_has_table(connection, "review_logs");
    bool settings = backup_has_table(connection, "settings");

    // All or nothing: a failure unwinds through the transaction, which rolls
    // back, and the live tables keep their content.
    sqlite::Transaction transaction(connection);
    connection.exec("DELETE FROM review_logs");
    connection.exec("DELETE FROM words");
    connection.exec("DELETE FROM word_groups");
    connection.exec("DELETE FROM settings");
    if (groups) {
      connection.exec(
          "INSERT INTO word_groups (id, name, enabled, created_at, updated_at) "
          "SELECT id, name, enabled, created_at, updated_at FROM backup_db.word_groups");
    }
    connection.prepare(words).run();
    if (logs) {
      connection.exec(
          "INSERT INTO review_logs (id, word_id, result, hint_used, answer_text, expected_answer, "
          "weight_before, weight_after, interval_before, interval_after, reviewed_at) "
          "SELECT id, word_id, result, hint_used, answer_text, expected_answer, "
          "weight_before, weight_after, interval_before, interval_after, reviewed_at "
          "FROM backup_db.review_logs");
    }
    if (settings) {
      connection.exec(
          "INSERT INTO settings (key, value, updated_at) "
          "SELECT key, value, updated_at FROM backup_db.settings");
    }
    transaction.commit();
  } catch (const sqlite::DbError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// The safety copy's place: its name for `now`, or, when a file already has
// that name (a restore within the same millisecond), the next millisecond's
// that is free, so the form of the name stays and nothing is overwritten.
fs::path free_safety_copy(BackupFiles& files, const fs::path& folder, const std::string& day,
                          int64_t now) {
  constexpr int kTries = 1000;
  fs::path path = folder / safety_copy_name(day, now);
  FileStat taken;
  for (int i = 1; i < kTries && now < INT64_MAX && !files.stat(path, taken); ++i) {
    path = folder / safety_copy_name(day, ++now);
  }
  return path;  // still taken after every try: SQLite then refuses it
}

}  // namespace

bool is_within(const fs::path& folder, const fs::path& path) {
  auto inner = path.begin();
  for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
    if (outer->empty()) continue;  // a trailing separator
    if (inner == path.end() || *inner != *outer) return false;
  }
  return true;
}

std::optional<std::string> canonical_path(const fs::path& path, fs::path& out) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return platform::os_error_text(ec);
  out = std::move(resolved);
  return std::nullopt;
}

std::optional<std::string> restore_from_attached(sqlite::Connection& connection,
                                                 const std::string& path) {
  try {
    sqlite::Statement attach = connection.prepare("ATTACH DATABASE ?1 AS backup_db");
    attach.bind_text(1, path);
    attach.run();
  } catch (const sqlite::DbError& error) {
    return std::string(kCannotAttachPrefix) + error.what();  // nothing attached
  }
  std::optional<std::string> outcome = replace_from_attached(connection);
  try {
    connection.exec("DETACH DATABASE backup_db");
  } catch (const sqlite::DbError&) {
    // Nothing more can be done; the next restore's attach reports it.
  }
  return outcome;
}

Answer restore_backup_file(sqlite::Connection& connection, const std::string& database_path,
                           std::string_view file_name, std::string_view day_key, int64_t now,
                           BackupFiles& files) {
  fs::path folder = backup_dir(database_path);
  fs::path target = folder / std::string(file_name);
  std::optional<std::string> day = check_day_key(day_key);
  if (!day) return Answer::error(kInvalidDayKeyMessage);
  if (auto error = files.create_folder(folder)) return Answer::error(*error);

  fs::path real_folder, real_target;
  if (auto error = canonical_path(folder, real_folder)) return Answer::error(*error);
  if (auto error = canonical_path(target, real_target)) return Answer::error(*error);
  // A link in the folder may point anywhere: what counts is where it leads.
  if (!is_within(real_folder, real_target)) return Answer::error(kOutsideBackupFolderMessage);
  if (!is_backup_file_name(path_text(real_target.filename()))) {
    return Answer::error(kBadResolvedNameMessage);
  }

  BackupInfo safety;
  fs::path safety_path = free_safety_copy(files, real_folder, *day, now);
  if (auto error = vacuum_into(connection, files, safety_path, safety)) {
    return Answer::error(*error);
  }
  try {
    connection.exec("PRAGMA foreign_keys = OFF");
  } catch (const sqlite::DbError& error) {
    return Answer::error(error.what());  // only the safety copy was made
  }
  std::optional<std::string> outcome = restore_from_attached(connection, real_target.string());
  try {
    connection.exec("PRAGMA foreign_keys = ON");
  } catch (const sqlite::DbError&) {
    // Ignored: the outcome of the restore stands.
  }
  if (outcome) return Answer::error(*outcome);
  return Answer::json(backup_info_json(safety));
}

}  // namespace quillpad::backup
