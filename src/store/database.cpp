#include "store/database.h"

#include <sqlite3.h>

#include "contract/json_text.h"

namespace quillpad::store {

namespace {

// Flags for sqlite::Connection::open; the static_assert below fails the build whenever this
// combination changes.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
static_assert(kOpenFlags == 0x2008046);

// Debian's SQLite allows far more bound parameters than the program's lists
// are meant to reach; this keeps the limit where the storage rules expect it.
constexpr int kMaxVariables = 32766;

// Runs as one batch on every open; review_logs rows go with their word through ON DELETE CASCADE,
// which SQLite applies only while foreign_keys is on.
constexpr const char* kSchemaBatch = R"sql(PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS words (
    id TEXT PRIMARY KEY,
    word TEXT NOT NULL,
    normalized_word TEXT NOT NULL UNIQUE,
    meanings TEXT NOT NULL DEFAULT '[]',
    accepted_answers TEXT NOT NULL DEFAULT '[]',
    phonetic TEXT,
    example_sentence TEXT,
    notes TEXT,
    category TEXT,
    tags TEXT NOT NULL DEFAULT '[]',
    difficulty INTEGER NOT NULL DEFAULT 1,
    weight REAL NOT NULL DEFAULT 3.0,
    stability_days REAL NOT NULL DEFAULT 0.25,
    interval_days REAL NOT NULL DEFAULT 0,
    ease_factor REAL NOT NULL DEFAULT 2.5,
    repetitions INTEGER NOT NULL DEFAULT 0,
    consecutive_correct INTEGER NOT NULL DEFAULT 0,
    attempt_count INTEGER NOT NULL DEFAULT 0,
    correct_count INTEGER NOT NULL DEFAULT 0,
    wrong_count INTEGER NOT NULL DEFAULT 0,
    hint_count INTEGER NOT NULL DEFAULT 0,
    last_result TEXT,
    last_reviewed_at INTEGER,
    next_review_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS review_logs (
    id TEXT PRIMARY KEY,
    word_id TEXT NOT NULL,
    result TEXT NOT NULL,
    hint_used INTEGER NOT NULL DEFAULT 0,
    answer_text TEXT NOT NULL,
    expected_answer TEXT NOT NULL,
    weight_before REAL NOT NULL,
    weight_after REAL NOT NULL,
    interval_before REAL NOT NULL,
    interval_after REAL NOT NULL,
    reviewed_at INTEGER NOT NULL,
    FOREIGN KEY (word_id) REFERENCES words(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_words_next_review_at ON words(next_review_at);
CREATE INDEX IF NOT EXISTS idx_words_category ON words(category);
CREATE INDEX IF NOT EXISTS idx_words_difficulty ON words(difficulty);
CREATE INDEX IF NOT EXISTS idx_review_logs_word_id ON review_logs(word_id);
CREATE INDEX IF NOT EXISTS idx_review_logs_reviewed_at ON review_logs(reviewed_at);
)sql";

// Created before the migrations, because the group_id column they add references word_groups(id).
constexpr const char* kGroupsTable = R"sql(CREATE TABLE IF NOT EXISTS word_groups (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    enabled INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);)sql";

struct Migration {
  const char* column;
  const char* sql;
  bool in_transaction;  // more than one statement: all or none
};

// Applied in array order. Without the transaction around dictation_enabled, a failed UPDATE would
// leave the new column in place, and the next start would see the column and never run the copy.
constexpr Migration kMigrations[] = {
    {"enabled", "ALTER TABLE words ADD COLUMN enabled INTEGER NOT NULL DEFAULT 1;", false},
    {"group_id",
     "ALTER TABLE words ADD COLUMN group_id TEXT REFERENCES word_groups(id) ON DELETE SET NULL;",
     false},
    {"study_enabled", "ALTER TABLE words ADD COLUMN study_enabled INTEGER NOT NULL DEFAULT 1;",
     false},
    {"mark", "ALTER TABLE words ADD COLUMN mark TEXT NOT NULL DEFAULT 'none';", false},
    // An upgraded book starts with dictation on exactly for the words that
    // are on for practice. The copy runs only together with the column.
    {"dictation_enabled",
     "ALTER TABLE words ADD COLUMN dictation_enabled INTEGER NOT NULL DEFAULT 1;\n"
     "UPDATE words SET dictation_enabled = enabled;",
     true},
    {"dictation_state", "ALTER TABLE words ADD COLUMN dictation_state TEXT;", false},
};

// Runs after the migrations, since these indexes are on columns the migrations may have just
// added.
constexpr const char* kIndexBatch = R"sql(CREATE INDEX IF NOT EXISTS idx_words_enabled ON words(enabled);
CREATE INDEX IF NOT EXISTS idx_words_group_id ON words(group_id);
CREATE INDEX IF NOT EXISTS idx_words_study_enabled ON words(study_enabled);
CREATE INDEX IF NOT EXISTS idx_words_dictation_enabled ON words(dictation_enabled);
CREATE INDEX IF NOT EXISTS idx_words_mark ON words(mark);
)sql";

}  // namespace

sqlite::Connection open_database(const std::string& path) {
  // A NUL would end the path early once it reaches SQLite's C interface, so a different file would
  // be named.
  if (path.find('\0') != std::string::npos) {
    throw sqlite::DbError(sqlite::DbError::Kind::invalid_path, 0,
                          "invalid database path: it contains a NUL character");
  }
  // SQLite reads the file name as UTF-8, so other bytes are refused before opening.
  if (!json_text::is_valid_utf8(path)) {
    throw sqlite::DbError(sqlite::DbError::Kind::invalid_path, 0,
                          "invalid database path: it is not valid Unicode text");
  }
  sqlite::Connection connection = sqlite::Connection::open(path, kOpenFlags);
  // Sets this connection's limit on bound parameters; SQLite caps any value above its compiled
  // maximum.
  sqlite3_limit(connection.raw(), SQLITE_LIMIT_VARIABLE_NUMBER, kMaxVariables);
  // With a busy timeout, a statement that meets another connection's lock retries for up to 5000
  // ms before it reports SQLITE_BUSY.
  if (sqlite3_busy_timeout(connection.raw(), 5000) != SQLITE_OK) connection.fail();
  connection.exec("PRAGMA journal_mode = WAL;");
  // foreign_keys is a per-connection setting and is not stored in the file, so each open must set
  // it for the cascade and SET NULL actions to apply.
  connection.exec("PRAGMA foreign_keys = ON;");
  // The whole word book is read for every card: mapped, its pages are read
  // straight from the system's file cache instead of being copied into
  // SQLite's own, much smaller page cache on each read.
  connection.exec("PRAGMA mmap_size = 268435456;");
  connection.exec(kSchemaBatch);
  connection.exec(kGroupsTable);
  for (const Migration& migration : kMigrations) {
    // A column that is already present means this migration was applied on an earlier start.
    if (has_column(connection, migration.column)) continue;
    if (migration.in_transaction) {
      sqlite::Transaction transaction(connection);
      connection.exec(migration.sql);
      transaction.commit();
    } else {
      connection.exec(migration.sql);
    }
  }
  connection.exec(kIndexBatch);
  return connection;
}

// Steps through the column rows of words only, so a migration's column must belong to that table.
bool has_column(sqlite::Connection& connection, std::string_view column) {
  sqlite::Statement statement = connection.prepare("PRAGMA table_info(words)");
  while (statement.step()) {
    // Column 1 of table_info is the column's name.
    if (statement.column_text(1) == column) return true;
  }
  return false;
}

// Recognises duplicates by SQLite's constraint message text, which names the table and column, so
// renaming words.normalized_word or word_groups.name would stop these matches. Any other error
// keeps SQLite's own text.
std::string map_db_error(const sqlite::DbError& error) {
  std::string_view text = error.what();
  if (text.find("UNIQUE constraint failed: words.normalized_word") != std::string_view::npos) {
    return kDuplicateWordMessage;
  }
  if (text.find("UNIQUE constraint failed: word_groups.name") != std::string_view::npos) {
    return kDuplicateGroupMessage;
  }
  if (error.kind() == sqlite::DbError::Kind::no_row) return kMissingRecordMessage;
  return std::string(text);
}

}  // namespace quillpad::store
