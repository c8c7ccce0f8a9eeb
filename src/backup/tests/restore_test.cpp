// restore_backup through the real dispatch on a database in a temporary
// folder: the name checks in their order, older layouts, damaged files,
// all-or-nothing, and the safety copy.
#include "backup/restore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "backup/backup_files.h"
#include "backup/backup_names.h"
#include "lib/tests/db_command_fixture.h"
#include "store/word_commands.h"

namespace quillpad::backup {
namespace {

namespace fs = std::filesystem;
using store::testing::query_int;
using store::testing::query_text;
using store::testing::sample_word;

// The 26 columns of `words` that every layout has had.
constexpr const char* kOldWordsTable =
    "CREATE TABLE words (id TEXT PRIMARY KEY, word TEXT NOT NULL, normalized_word TEXT NOT NULL, "
    "meanings TEXT, accepted_answers TEXT, phonetic TEXT, example_sentence TEXT, notes TEXT, "
    "category TEXT, tags TEXT, difficulty INTEGER, weight REAL, stability_days REAL, "
    "interval_days REAL, ease_factor REAL, repetitions INTEGER, consecutive_correct INTEGER, "
    "attempt_count INTEGER, correct_count INTEGER, wrong_count INTEGER, hint_count INTEGER, "
    "last_result TEXT, last_reviewed_at INTEGER, next_review_at INTEGER, created_at INTEGER, "
    "updated_at INTEGER";

// One old-layout row: id, word, normalized_word, then the rest.
std::string old_word_row(const std::string& id, const std::string& word) {
  return "('" + id + "', '" + word + "', '" + word +
         "', '[\"n. 旧\"]', '[]', NULL, NULL, NULL, NULL, '[]', 1, 3.0, 0.25, 0, 2.5, 0, 0, 0, 0, "
         "0, 0, NULL, NULL, 5000, 1000, 1000";
}

class Restore : public testing::DbCommandTest {
 protected:
  fs::path folder() { return backup_dir(db_state().path); }

  Json backup(int64_t now) {
    return ok("create_backup", {{"dayKey", "2024-05-01"}, {"now", now}, {"manual", true}});
  }
  Answer restore(const std::string& name, int64_t now, const std::string& day = "2024-05-02") {
    return call("restore_backup", {{"fileName", name}, {"dayKey", day}, {"now", now}});
  }
  std::string restore_error(const std::string& name, int64_t now,
                            const std::string& day = "2024-05-02") {
    Answer answer = restore(name, now, day);
    EXPECT_FALSE(answer.ok) << name << " answered " << answer.text;
    return answer.text;
  }
  std::set<std::string> names_in_folder() {
    std::set<std::string> names;
    if (!fs::exists(folder())) return names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // A database file of the test's own making in the backup folder.
  fs::path make_file(const std::string& name, const std::string& sql) {
    fs::create_directories(folder());
    fs::path path = folder() / name;
    sqlite::Connection file = sqlite::Connection::open(path.string(), 0x6);  // read-write, create
    file.exec(sql.c_str());
    return path;
  }
  // Everything restore replaces, as the commands list it.
  Json everything() {
    return {stored_words(), ok("list_groups", Json::object()),
            ok("list_review_logs", Json::object()), ok("get_settings", Json::object())};
  }
  int64_t foreign_keys() { return query_int(db(), "PRAGMA foreign_keys"); }
  bool backup_db_attached() {
    return query_int(db(), "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'backup_db'") > 0;
  }
};

TEST_F(Restore, NamesAndPlacesAreCheckedInOrderAndARefusalChangesNothing) {
  store::insert_word(db(), sample_word("w_1", "apple"));
  std::string good = backup(1)["fileName"];
  // Beside the folder: a file, and a folder whose name only begins like it.
  fs::path outside = fs::path(db_state().path).parent_path();
  fs::copy_file(folder() / good, outside / "quillpad-backup-outside.sqlite3");
  fs::create_directories(outside / "backups2");
  fs::copy_file(folder() / good, outside / "backups2" / "quillpad-backup-near.sqlite3");
  fs::create_symlink(outside / "quillpad-backup-outside.sqlite3",
                     folder() / "quillpad-backup-link-out.sqlite3");
  fs::create_symlink("../backups2/quillpad-backup-near.sqlite3",
                     folder() / "quillpad-backup-link-near.sqlite3");
  fs::copy_file(folder() / good, folder() / "words.db");
  fs::create_symlink("words.db", folder() / "quillpad-backup-link-renamed.sqlite3");
  store::insert_word(db(), sample_word("w_2", "pear"));
  Json before = everything();
  std::set<std::string> files_before = names_in_folder();

  const struct {
    std::string name;
    std::string day;
    std::string message;
  } cases[] = {
      // The name is judged first, even with a bad day key.
      {"../" + good, "bad", kInvalidBackupNameMessage},
      {"a\\" + good, "bad", kInvalidBackupNameMessage},
      {"quillpad-backup-2024.SQLITE3", "bad", kInvalidBackupNameMessage},
      {"backup-2024-05-01.sqlite3", "bad", kInvalidBackupNameMessage},
      {std::string("quillpad-backup-\0.sqlite3", 25), "bad", kInvalidBackupNameMessage},
      // Then the day key, before the file is looked for.
      {"quillpad-backup-missing.sqlite3", "2024/05/02", kInvalidDayKeyMessage},
      {"quillpad-backup-missing.sqlite3", "2024-05-02", "No such file or directory (os error 2)"},
      // Where a link leads is what counts, compared folder by folder.
      {"quillpad-backup-link-out.sqlite3", "2024-05-02", kOutsideBackupFolderMessage},
      {"quillpad-backup-link-near.sqlite3", "2024-05-02", kOutsideBackupFolderMessage},
      {"quillpad-backup-link-renamed.sqlite3", "2024-05-02", kBadResolvedNameMessage},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restore_error(c.name, 7, c.day), c.message) << c.name;
  }
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(names_in_folder(), files_before);  // no safety copy was taken
  EXPECT_EQ(foreign_keys(), 1);
}

TEST_F(Restore, ContainmentComparesWholeFolderNames) {
  EXPECT_TRUE(is_within("/d/backups", "/d/backups/a.sqlite3"));
  EXPECT_TRUE(is_within("/d/backups/", "/d/backups/a.sqlite3"));
  EXPECT_FALSE(is_within("/d/backups", "/d/backups2/a.sqlite3"));
  EXPECT_FALSE(is_within("/d/backups", "/d/a.sqlite3"));
}

TEST_F(Restore, ABackupComesBackWholeAndItsSafetyCopyUndoesIt) {
  store::insert_word(db(), sample_word("w_1", "apple"));
  ok("insert_group", {{"group", {{"id", "g_1"}, {"name", "水果"}, {"enabled", true},
                                 {"createdAt", 1}, {"updatedAt", 1}}}});
  ok("set_setting", {{"key", "seed_imported"}, {"value", "1"}, {"now", 3}});
  std::string copy = backup(1)["fileName"];
  Json at_backup = everything();

  store::insert_word(db(), sample_word("w_2", "pear"));
  ok("set_words_group", {{"ids", {"w_1"}}, {"groupId", nullptr}, {"now", 4}});
  ok("delete_group", {{"id", "g_1"}});
  ok("set_setting", {{"key", "theme"}, {"value", "dark"}, {"now", 5}});
  Json before_restore = everything();

  Json safety = ok("restore_backup",
                   {{"fileName", copy}, {"dayKey", " 2024-05-02Z"}, {"now", 1714608000000}});
  EXPECT_EQ(safety["fileName"], "quillpad-backup-2024-05-02-1714608000000-pre-restore.sqlite3");
  EXPECT_EQ(safety["size"], fs::file_size(folder() / safety["fileName"].get<std::string>()));
  EXPECT_EQ(everything(), at_backup);
  EXPECT_EQ(foreign_keys(), 1);
  EXPECT_FALSE(backup_db_attached());

  // The safety copy is listed (and never pruned) and brings the state back.
  bool listed = false;
  for (const Json& info : ok("list_backups", Json::object())) listed |= info == safety;
  EXPECT_TRUE(listed);
  ok("restore_backup", {{"fileName", safety["fileName"]}, {"dayKey", "2024-05-02"}, {"now", 2}});
  EXPECT_EQ(everything(), before_restore);
}

// The second safety copy takes the next free millisecond; the first, and
// what it holds, stays as it was.
TEST_F(Restore, TwoRestoresInOneMillisecondEachKeepTheirOwnSafetyCopy) {
  store::insert_word(db(), sample_word("w_1", "apple"));
  std::string copy = backup(1)["fileName"];
  store::insert_word(db(), sample_word("w_2", "pear"));
  Json with_pear = everything();
  Answer first = restore(copy, 9);
  ASSERT_TRUE(first.ok) << first.text;
  EXPECT_EQ(Json::parse(first.text)["fileName"], "quillpad-backup-2024-05-02-9-pre-restore.sqlite3");
  // A manual copy already holds the next millisecond's safety-copy name.
  make_file("quillpad-backup-2024-05-02-10-pre-restore.sqlite3", "CREATE TABLE mine (x)");
  store::insert_word(db(), sample_word("w_3", "plum"));
  Json with_plum = everything();

  Answer second = restore(copy, 9);
  ASSERT_TRUE(second.ok) << second.text;
  EXPECT_EQ(Json::parse(second.text)["fileName"], "quillpad-backup-2024-05-02-11-pre-restore.sqlite3");
  EXPECT_EQ(stored_words().size(), 1u);
  EXPECT_EQ(foreign_keys(), 1);
  sqlite::Connection mine = sqlite::Connection::open(
      (folder() / "quillpad-backup-2024-05-02-10-pre-restore.sqlite3").string(), 0x1);
  EXPECT_EQ(query_int(mine, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'mine'"), 1);

  // Each safety copy holds the book as it was before its own restore.
  ASSERT_TRUE(restore("quillpad-backup-2024-05-02-9-pre-restore.sqlite3", 20).ok);
  EXPECT_EQ(everything(), with_pear);
  ASSERT_TRUE(restore("quillpad-backup-2024-05-02-11-pre-restore.sqlite3", 21).ok);
  EXPECT_EQ(everything(), with_plum);
}

TEST_F(Restore, AnOldLayoutGetsTheLaterColumnsDefaults) {
  make_file("quillpad-backup-old.sqlite3",
            std::string(kOldWordsTable) + "); INSERT INTO words VALUES " + old_word_row("w_1", "apple") +
                ");");
  // Practice switched off, no dictation column: dictation follows practice.
  make_file("quillpad-backup-enabled.sqlite3",
            std::string(kOldWordsTable) + ", enabled INTEGER); INSERT INTO words VALUES " +
                old_word_row("w_1", "apple") + ", 0), " + old_word_row("w_2", "pear") + ", 1);");
  store::insert_word(db(), sample_word("w_9", "plum"));
  ok("set_setting", {{"key", "theme"}, {"value", "dark"}, {"now", 5}});

  ASSERT_TRUE(restore("quillpad-backup-old.sqlite3", 1).ok);
  EXPECT_EQ(query_text(db(), "SELECT group_concat(id) FROM words"), "w_1");
  EXPECT_EQ(query_text(db(),
                       "SELECT enabled || ',' || ifnull(group_id, 'null') || ',' || study_enabled "
                       "|| ',' || mark || ',' || dictation_enabled || ',' || "
                       "ifnull(dictation_state, 'null') FROM words"),
            "1,null,1,none,1,null");
  Json word = stored_word("w_1");
  EXPECT_EQ(word["enabled"], true);
  EXPECT_EQ(word["mark"], "none");
  // No groups, logs or settings tables in the file: none after the restore.
  EXPECT_EQ(count("word_groups") + count("review_logs") + count("settings"), 0);
  EXPECT_EQ(ok("get_settings", Json::object()), Json::object());

  ASSERT_TRUE(restore("quillpad-backup-enabled.sqlite3", 2).ok);
  EXPECT_EQ(query_text(db(), "SELECT group_concat(id || ':' || enabled || dictation_enabled) FROM "
                             "(SELECT * FROM words ORDER BY id)"),
            "w_1:00,w_2:11");
  EXPECT_EQ(foreign_keys(), 1);
}

TEST_F(Restore, RowsGoInWithoutReferenceChecks) {
  // A word whose group the file lacks and a log whose word it lacks.
  make_file("quillpad-backup-loose.sqlite3",
            std::string(kOldWordsTable) +
                ", group_id TEXT); INSERT INTO words VALUES " + old_word_row("w_1", "apple") +
                ", 'g_gone'); CREATE TABLE review_logs (id TEXT, word_id TEXT, result TEXT, "
                "hint_used INTEGER, answer_text TEXT, expected_answer TEXT, weight_before REAL, "
                "weight_after REAL, interval_before REAL, interval_after REAL, reviewed_at "
                "INTEGER); INSERT INTO review_logs VALUES ('log_1', 'w_gone', 'correct', 0, 'a', "
                "'a', 3, 2, 0, 1, 9);");
  ASSERT_TRUE(restore("quillpad-backup-loose.sqlite3", 1).ok);
  EXPECT_EQ(query_text(db(), "SELECT group_id FROM words"), "g_gone");
  EXPECT_EQ(query_text(db(), "SELECT word_id FROM review_logs"), "w_gone");
  EXPECT_EQ(foreign_keys(), 1);
}

TEST_F(Restore, AFailureAnywhereLeavesTheBookAsItWasWithForeignKeysOn) {
  store::insert_word(db(), sample_word("w_1", "apple"));
  ok("insert_group", {{"group", {{"id", "g_1"}, {"name", "水果"}, {"enabled", true},
                                 {"createdAt", 1}, {"updatedAt", 1}}}});
  std::string copy = backup(1)["fileName"];
  fs::path good = folder() / copy;

  // Damaged and broken files, and layouts the restore cannot read.
  std::ofstream(folder() / "quillpad-backup-text.sqlite3") << "not a database, just words\n";
  {
    std::vector<char> bytes(fs::file_size(good));
    std::ifstream(good, std::ios::binary).read(bytes.data(), bytes.size());
    bytes[39] = 5;  // the header's count of free pages, which the file does not have
    std::ofstream(folder() / "quillpad-backup-damaged.sqlite3", std::ios::binary)
        .write(bytes.data(), bytes.size());
  }
  make_file("quillpad-backup-no-words.sqlite3", "CREATE TABLE settings (key TEXT, value TEXT, "
                                                "updated_at INTEGER);");
  make_file("quillpad-backup-no-notes.sqlite3",
            "CREATE TABLE words (id TEXT, word TEXT, normalized_word TEXT);");
  // The groups go in, then the words fail on a name the book holds twice.
  make_file("quillpad-backup-twice.sqlite3",
            std::string("CREATE TABLE word_groups (id TEXT, name TEXT, enabled INTEGER, "
                        "created_at INTEGER, updated_at INTEGER); INSERT INTO word_groups "
                        "VALUES ('g_2', '新', 1, 1, 1); ") +
                kOldWordsTable + "); INSERT INTO words VALUES " + old_word_row("w_1", "apple") +
                "), " + old_word_row("w_2", "apple") + ");");

  store::insert_word(db(), sample_word("w_2", "pear"));
  Json before = everything();
  const struct {
    const char* name;
    std::string message;  // the whole text, or its beginning when `prefix`
    bool prefix;
  } cases[] = {
      {"quillpad-backup-text.sqlite3", "无法打开备份文件：file is not a database", false},
      {"quillpad-backup-damaged.sqlite3",
       "备份文件已损坏：*** in database backup_db ***\nMain freelist: size is 0 but should be 5",
       false},
      {"quillpad-backup-no-words.sqlite3", "no such table: backup_db.words", false},
      {"quillpad-backup-no-notes.sqlite3", "no such column: ", true},
      // SQLite's own text, not the word book's message for a duplicate.
      {"quillpad-backup-twice.sqlite3", "UNIQUE constraint failed: words.normalized_word", false},
  };
  int64_t now = 100;
  for (const auto& c : cases) {
    std::string text = restore_error(c.name, ++now);
    if (c.prefix) {
      EXPECT_TRUE(text.starts_with(c.message)) << c.name << ": " << text;
    } else {
      EXPECT_EQ(text, c.message) << c.name;
    }
    EXPECT_EQ(everything(), before) << c.name;
    EXPECT_EQ(foreign_keys(), 1) << c.name;
    EXPECT_FALSE(backup_db_attached()) << c.name;
    // The safety copy stays.
    EXPECT_TRUE(fs::exists(folder() / ("quillpad-backup-2024-05-02-" + std::to_string(now) +
                                       "-pre-restore.sqlite3")))
        << c.name;
  }
  // Afterwards the name backup_db is free: a good restore still attaches.
  ASSERT_TRUE(restore(copy, ++now).ok);
  EXPECT_EQ(count("words"), 1);
}

}  // namespace
}  // namespace quillpad::backup
