/*
 * Tests open_database against fresh and older files, and also checks has_column and map_db_error.
 * Older layouts are built by hand with make_old_file, then opened and compared with the full
 * column list in WORD_COLUMNS. dump turns the whole schema and every words row into text, so two
 * opens can be compared for any change. The last group of checks pins which database errors become
 * fixed messages and which pass SQLite's own text through.
 */
#include "store/database.h"

#include <gtest/gtest.h>

#include "store/word_commands.h"
#include "test_support.h"

namespace quillpad::store {
namespace {

using testing::query_int;
using testing::query_text;
using testing::TempDir;

std::vector<std::string> word_columns(sqlite::Connection& c) {
  std::vector<std::string> names;
  // Column 1 of table_info is the column name, and rows come in table order, so the joined list
  // checks both the names and their order.
  sqlite::Statement s = c.prepare("PRAGMA table_info(words)");
  while (s.step()) names.emplace_back(s.column_text(1));
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  // The separator is added only once out is non-empty, giving "a, b, c" with no leading comma.
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Every schema object and every row, as text: equal dumps mean nothing changed.
std::string dump(sqlite::Connection& c) {
  std::string out;
  sqlite::Statement schema =
      c.prepare("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master "
                "ORDER BY name");
  while (schema.step()) out += std::string(schema.column_text(0)) + "\n";
  sqlite::Statement rows = c.prepare("SELECT * FROM words ORDER BY id");
  while (rows.step()) {
    // Reads columns 0 through 31 of each row; NULL is spelled out so it differs from empty text,
    // and the bar keeps neighbouring values apart.
    for (int i = 0; i < 32; ++i) {
      out += rows.column_type(i) == sqlite::ColumnType::null ? "NULL"
                                                             : std::string(rows.column_text(i));
      out += "|";
    }
    out += "\n";
  }
  return out;
}

// A words table of 26 columns and two rows, without the enabled, study_enabled, group_id, mark,
// dictation_enabled and dictation_state columns that open_database must add.
constexpr const char* kFirstLayout = R"sql(CREATE TABLE words (
    id TEXT PRIMARY KEY, word TEXT NOT NULL, normalized_word TEXT NOT NULL UNIQUE,
    meanings TEXT NOT NULL DEFAULT '[]', accepted_answers TEXT NOT NULL DEFAULT '[]',
    phonetic TEXT, example_sentence TEXT, notes TEXT, category TEXT,
    tags TEXT NOT NULL DEFAULT '[]', difficulty INTEGER NOT NULL DEFAULT 1,
    weight REAL NOT NULL DEFAULT 3.0, stability_days REAL NOT NULL DEFAULT 0.25,
    interval_days REAL NOT NULL DEFAULT 0, ease_factor REAL NOT NULL DEFAULT 2.5,
    repetitions INTEGER NOT NULL DEFAULT 0, consecutive_correct INTEGER NOT NULL DEFAULT 0,
    attempt_count INTEGER NOT NULL DEFAULT 0, correct_count INTEGER NOT NULL DEFAULT 0,
    wrong_count INTEGER NOT NULL DEFAULT 0, hint_count INTEGER NOT NULL DEFAULT 0,
    last_result TEXT, last_reviewed_at INTEGER, next_review_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
INSERT INTO words (id, word, normalized_word, next_review_at, created_at, updated_at)
    VALUES ('w_a', 'a', 'a', 1, 1, 1), ('w_b', 'b', 'b', 2, 2, 2);)sql";

// Creates a file with an older layout by hand.
void make_old_file(const std::string& path, const std::vector<const char*>& statements) {
  sqlite::Connection c = sqlite::Connection::open(path, 0x6);
  for (const char* sql : statements) c.exec(sql);
}

TEST(OpenDatabase, FreshFolderGetsTheFullSchema) {
  TempDir dir;
  auto c = open_database(dir.file("quillpad.sqlite3"));
  EXPECT_EQ(joined(word_columns(c)), WORD_COLUMNS);
  // Pins the length of the joined column text as well, so a renamed or added column shows up here
  // too.
  EXPECT_EQ(WORD_COLUMNS.size(), 404u);
  EXPECT_EQ(query_text(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                          "WHERE type = 'table' ORDER BY name)"),
            "review_logs,settings,word_groups,words");
  EXPECT_EQ(query_text(c, "SELECT group_concat(name || ':' || tbl_name, ',') FROM (SELECT name, "
                          "tbl_name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
                          "ORDER BY name)"),
            "idx_review_logs_reviewed_at:review_logs,idx_review_logs_word_id:review_logs,"
            "idx_words_category:words,idx_words_dictation_enabled:words,"
            "idx_words_difficulty:words,idx_words_enabled:words,idx_words_group_id:words,"
            "idx_words_mark:words,idx_words_next_review_at:words,idx_words_study_enabled:words");
  // foreign_keys is a per-connection setting in SQLite, so reading 1 here shows that open_database
  // turns it on for the connection it returns.
  EXPECT_EQ(query_text(c, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_int(c, "PRAGMA foreign_keys"), 1);
}

TEST(OpenDatabase, MigratesTheFirstLayoutAndASecondStartChangesNothing) {
  TempDir dir;
  std::string path = dir.file("quillpad.sqlite3");
  // w_a gets a non-default meanings value, so the file holds data that migration must carry over.
  make_old_file(path, {kFirstLayout, "UPDATE words SET meanings = '[\"x\"]' WHERE id = 'w_a'"});
  {
    auto c = open_database(path);
    EXPECT_EQ(joined(word_columns(c)), WORD_COLUMNS);
    // Each row should read enabled 1, study_enabled 1, mark none and dictation_enabled 1, with
    // NULL group_id and dictation_state shown as '-'.
    EXPECT_EQ(query_text(c, "SELECT group_concat(id || ':' || enabled || study_enabled || mark || "
                            "dictation_enabled || ifnull(group_id, '-') || "
                            "ifnull(dictation_state, '-'), ',') FROM words"),
              "w_a:11none1--,w_b:11none1--");
  }
  // The first open migrates; the second and third opens must then leave the schema and rows
  // exactly as they were.
  std::string before;
  {
    auto c = open_database(path);
    before = dump(c);
  }
  auto c = open_database(path);
  EXPECT_EQ(dump(c), before);
}

TEST(OpenDatabase, CopiesEnabledIntoDictationOnlyWhenAddingTheColumn) {
  TempDir dir;
  // 26 columns plus enabled: dictation starts equal to practice.
  std::string path = dir.file("a.sqlite3");
  // w_b is disabled before migration, so the added dictation_enabled column should copy 0 for it
  // and 1 for w_a.
  make_old_file(path, {kFirstLayout,
                       "ALTER TABLE words ADD COLUMN enabled INTEGER NOT NULL DEFAULT 1",
                       "UPDATE words SET enabled = 0 WHERE id = 'w_b'"});
  {
    auto c = open_database(path);
    EXPECT_EQ(query_text(c, "SELECT group_concat(id || dictation_enabled, ',') FROM words"),
              "w_a1,w_b0");
    EXPECT_EQ(joined(word_columns(c)), WORD_COLUMNS);
  }

  // A file that already has dictation_enabled keeps its values.
  std::string kept = dir.file("b.sqlite3");
  // Here dictation_enabled already exists with values unlike enabled, and migration must keep
  // them: enabled 0 and dictation 1 on both rows.
  make_old_file(kept, {kFirstLayout,
                       "ALTER TABLE words ADD COLUMN enabled INTEGER NOT NULL DEFAULT 1",
                       "ALTER TABLE words ADD COLUMN group_id TEXT",
                       "ALTER TABLE words ADD COLUMN study_enabled INTEGER NOT NULL DEFAULT 1",
                       "ALTER TABLE words ADD COLUMN mark TEXT NOT NULL DEFAULT 'none'",
                       "ALTER TABLE words ADD COLUMN dictation_enabled INTEGER NOT NULL DEFAULT 1",
                       "UPDATE words SET enabled = 0, dictation_enabled = 1"});
  auto c = open_database(kept);
  EXPECT_EQ(query_text(c, "SELECT group_concat(id || enabled || dictation_enabled, ',') FROM words"),
            "w_a01,w_b01");
  EXPECT_EQ(joined(word_columns(c)), WORD_COLUMNS);
}

TEST(OpenDatabase, FailsWithSqlitesTextForAFolder) {
  TempDir dir;
  // A directory at the file's path makes the open fail.
  std::filesystem::create_directories(dir.path() / "quillpad.sqlite3");
  try {
    open_database(dir.file("quillpad.sqlite3"));
    FAIL() << "opened a folder";
  } catch (const sqlite::DbError& error) {
    // The message is SQLite's own, passed through unchanged rather than replaced by a fixed text.
    EXPECT_STREQ(error.what(), "unable to open database file");
  }
}

TEST(HasColumn, MatchesNamesExactly) {
  TempDir dir;
  auto c = open_database(dir.file("q.sqlite3"));
  EXPECT_TRUE(has_column(c, "dictation_state"));
  // Differs only in case and is still not found: names are matched exactly, not case-folded.
  EXPECT_FALSE(has_column(c, "Dictation_State"));
  EXPECT_FALSE(has_column(c, "nope"));
}

TEST(MapDbError, FixedMessagesAndSqlitesOwnText) {
  TempDir dir;
  auto c = open_database(dir.file("q.sqlite3"));
  auto error_of = [&](const char* sql) {
    try {
      c.exec(sql);
    } catch (const sqlite::DbError& error) {
      return map_db_error(error);
    }
    return std::string("no error");
  };
  c.exec("INSERT INTO words (id, word, normalized_word, next_review_at, created_at, updated_at) "
         "VALUES ('w_1', 'a', 'a', 1, 1, 1)");
  c.exec("INSERT INTO word_groups VALUES ('g_1', 'Animals', 1, 1, 1)");
  // Same normalized_word as w_1, so the unique constraint on that column fails, and it maps to a
  // fixed message.
  EXPECT_EQ(error_of("INSERT INTO words (id, word, normalized_word, next_review_at, created_at, "
                     "updated_at) VALUES ('w_2', 'a', 'a', 1, 1, 1)"),
            "词库中已存在同名单词");
  // Differs from the stored group name only in case and still conflicts; that conflict maps to a
  // fixed message too.
  EXPECT_EQ(error_of("INSERT INTO word_groups VALUES ('g_2', 'aNIMALS', 1, 1, 1)"),
            "已存在同名分组");
  // A duplicate id breaks a different unique constraint, and its text stays SQLite's own.
  EXPECT_EQ(error_of("INSERT INTO words (id, word, normalized_word, next_review_at, created_at, "
                     "updated_at) VALUES ('w_1', 'b', 'b', 1, 1, 1)"),
            "UNIQUE constraint failed: words.id");
  // The wrapper's own no_row error also maps to a fixed message.
  EXPECT_EQ(map_db_error(sqlite::DbError::no_row()), "记录不存在或已被删除");
}

}  // namespace
}  // namespace quillpad::store
