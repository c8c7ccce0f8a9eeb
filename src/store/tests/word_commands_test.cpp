/*
 * Runs the word and group commands against a new database file for each test. Each command returns
 * an Answer whose ok flag tells success and whose text holds either the JSON result or the error.
 * Errors are Chinese messages for rules the commands check themselves, and SQLite's own text for
 * constraint failures. Helper methods insert sample words and raw review logs and count rows. A
 * profile trace checks how bulk deletes are split into statements and transactions.
 */
#include "store/word_commands.h"

#include <gtest/gtest.h>

#include "store/word_rows.h"
#include "test_support.h"

namespace quillpad::store {
namespace {

using testing::query_int;
using testing::query_text;
using testing::sample_word;

class WordCommands : public ::testing::Test {
 protected:
  // Each test opens its own file in its own folder, so no rows carry over between tests.
  void SetUp() override { db = open_database(dir.file("quillpad.sqlite3")); }

  void insert(const Word& w) { ASSERT_TRUE(insert_word(db, w).ok); }
  // One transaction wraps all the inserts. created_at is the loop index, so w_0 is oldest and has
  // time 0.
  void insert_words(int count) {
    sqlite::Transaction transaction(db);
    for (int i = 0; i < count; ++i) {
      insert(sample_word("w_" + std::to_string(i), "word" + std::to_string(i), i));
    }
    transaction.commit();
  }
  void insert_log(const std::string& id, const std::string& word_id) {
    // The ids are pasted into the SQL, so they must hold no quote. The row is a correct review
    // without hint at time 1.
    db.exec(("INSERT INTO review_logs VALUES ('" + id + "', '" + word_id +
             "', 'correct', 0, 'a', 'a', 3, 3, 0, 0, 1)")
                .c_str());
  }
  Json listed() {
    Answer answer = list_words(db);
    EXPECT_TRUE(answer.ok) << answer.text;
    return Json::parse(answer.text);
  }
  int64_t count(const std::string& sql) { return query_int(db, sql); }

  // Members are destroyed in reverse order, so db closes before dir removes the folder holding its
  // file.
  testing::TempDir dir;
  sqlite::Connection db;
};

// Gives w_from up to w_(to-1), the same names insert_words uses.
std::vector<std::string> ids(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back("w_" + std::to_string(i));
  return out;
}

// Counts the DELETE statements SQLite runs and whether they ran inside a
// transaction.
struct DeleteTrace {
  int deletes = 0;
  int begins = 0;
  int commits = 0;
  // A profile event comes once per finished top-level statement (the
  // cascades run inside it).
  static int callback(unsigned, void* self, void* stmt, void*) {
    auto* trace = static_cast<DeleteTrace*>(self);
    std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    // Only the bulk delete on words is counted; the review log rows it removes by cascade add
    // nothing.
    if (sql.starts_with("DELETE FROM words WHERE id IN")) ++trace->deletes;
    if (sql.starts_with("BEGIN")) ++trace->begins;
    if (sql.starts_with("COMMIT")) ++trace->commits;
    // SQLite ignores the return value of a trace callback.
    return 0;
  }
};

// The order is created_at first, then id by bytes. w_c at time 1 comes first, then the three at
// time 2 as w_B, w_a, w_b.
TEST_F(WordCommands, ListsOldestFirstThenById) {
  insert(sample_word("w_b", "b", 2));
  insert(sample_word("w_c", "c", 1));
  insert(sample_word("w_a", "a", 2));
  insert(sample_word("w_B", "bb", 2));  // upper case sorts first in byte order
  std::string order;
  for (const auto& w : listed()) order += w["id"].get<std::string>() + " ";
  EXPECT_EQ(order, "w_c w_B w_a w_b ");
}

// A second "apple" is refused with the command's own message. A duplicate id and an unknown group
// give SQLite's constraint texts. No failed insert leaves a row.
TEST_F(WordCommands, InsertErrors) {
  Word apple = sample_word("w_1", "apple");
  insert(apple);
  EXPECT_EQ(insert_word(db, sample_word("w_2", "apple")).text, "词库中已存在同名单词");
  EXPECT_EQ(insert_word(db, sample_word("w_1", "pear")).text, "UNIQUE constraint failed: words.id");
  Word grouped = sample_word("w_3", "plum");
  grouped.group_id = "g_missing";
  EXPECT_EQ(insert_word(db, grouped).text, "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("SELECT count(*) FROM words"), 1);
}

TEST_F(WordCommands, TextsKeepEmbeddedNulsAndControls) {
  Word w = sample_word("w_1", std::string("a\0b", 3));
  w.notes = std::string("line\n\0end", 9);
  insert(w);
  EXPECT_EQ(count("SELECT length(CAST(normalized_word AS BLOB)) FROM words"), 3);
  Answer answer = list_words(db);
  EXPECT_NE(answer.text.find(R"("normalizedWord":"a\u0000b")"), std::string::npos);
  Word back;
  ASSERT_EQ(deserialize_word(Json::parse(answer.text)[0], back), std::nullopt);
  EXPECT_EQ(back, w);
}

// created_at 999 in the update is ignored and 100 kept. An empty meanings list is stored as the
// text [] rather than NULL. An unknown id gives the not-found message, and taking another word's
// normalized name is refused.
TEST_F(WordCommands, UpdateRewritesAllButCreatedAt) {
  insert(sample_word("w_1", "apple", 100));
  insert(sample_word("w_2", "pear", 100));
  Word changed = sample_word("w_1", "apples", 999);
  changed.meanings = {};
  changed.dictation_state.weight = 100;
  changed.updated_at = 555;
  ASSERT_TRUE(update_word(db, changed).ok);
  Json w = listed()[0];
  EXPECT_EQ(w["normalizedWord"], "apples");
  EXPECT_EQ(w["createdAt"], 100);
  EXPECT_EQ(w["updatedAt"], 555);
  EXPECT_EQ(w["meanings"], Json::array());
  EXPECT_EQ(query_text(db, "SELECT meanings FROM words WHERE id = 'w_1'"), "[]");
  // Stored as sent, repaired only when read.
  EXPECT_EQ(w["dictationState"]["weight"], 8.0);
  EXPECT_NE(query_text(db, "SELECT dictation_state FROM words WHERE id = 'w_1'")
                .find("\"weight\":100.0"),
            std::string::npos);

  EXPECT_EQ(update_word(db, sample_word("w_9", "ghost")).text, "记录不存在或已被删除");
  EXPECT_EQ(update_word(db, sample_word("w_2", "apples")).text, "词库中已存在同名单词");
}

TEST_F(WordCommands, UpdateKeepsAWordWhoseGroupIsGoneWritable) {
  db.exec("INSERT INTO word_groups VALUES ('g_1', 'A', 1, 1, 1)");
  Word w = sample_word("w_1", "apple");
  w.group_id = "g_1";
  insert(w);
  // As after a restore from an older file: the group is gone, the word
  // still points at it.
  db.exec("PRAGMA foreign_keys = OFF; DELETE FROM word_groups; PRAGMA foreign_keys = ON;");
  w.attempt_count = 1;
  EXPECT_TRUE(update_word(db, w).ok);
  EXPECT_EQ(count("SELECT attempt_count FROM words"), 1);
  // Moving a word into a group that does not exist still fails.
  w.group_id = "g_other";
  EXPECT_EQ(update_word(db, w).text, "FOREIGN KEY constraint failed");
}

// The word's review log goes with it. Deleting an id that no longer exists still answers null.
TEST_F(WordCommands, DeleteWordCascadesAndIgnoresUnknownIds) {
  insert(sample_word("w_1", "apple"));
  insert_log("log_1", "w_1");
  EXPECT_EQ(delete_word(db, "w_1").text, "null");
  EXPECT_EQ(count("SELECT count(*) FROM review_logs"), 0);
  EXPECT_EQ(delete_word(db, "w_1").text, "null");
}

// The list holds 1,234 ids: w_0 to w_1199, a repeated w_3, w_1250, and 32 that match nothing.
// 1,201 distinct words go, leaving 99 of 1,300, and the log on w_5 goes by cascade. In chunks of
// 500, the 1,234 ids need three DELETE statements under one BEGIN and COMMIT.
TEST_F(WordCommands, DeleteWordsInChunksOfFiveHundredInOneTransaction) {
  insert_words(1300);
  insert_log("log_1", "w_5");
  DeleteTrace trace;
  sqlite3_trace_v2(db.raw(), SQLITE_TRACE_PROFILE, DeleteTrace::callback, &trace);

  // An empty list answers 0 without opening a transaction or running a delete.
  EXPECT_EQ(delete_words(db, {}).text, "0");
  EXPECT_EQ(trace.deletes + trace.begins, 0);

  std::vector<std::string> list = ids(0, 1200);
  list.insert(list.end(), {"w_3", "missing", "w_1250"});
  list.resize(1234, "missing");
  Answer answer = delete_words(db, list);
  EXPECT_EQ(answer.text, "1201");
  EXPECT_EQ(trace.deletes, 3);
  EXPECT_EQ(trace.begins, 1);
  EXPECT_EQ(trace.commits, 1);
  EXPECT_EQ(count("SELECT count(*) FROM words"), 99);
  EXPECT_EQ(count("SELECT count(*) FROM review_logs"), 0);
  // The trace is removed while trace is still alive, since SQLite holds a pointer to it.
  sqlite3_trace_v2(db.raw(), 0, nullptr, nullptr);
}

// Each switch changes one column, leaves updated_at at the insert time (0, 1, 2) and passes over
// unknown ids. The first two calls turn enabled off for w_0 and w_2.
TEST_F(WordCommands, SwitchesLeaveUpdatedAtAndStopAtTheParameterLimit) {
  insert_words(3);
  EXPECT_TRUE(set_words_switch(db, {}, WordSwitch::enabled, false).ok);
  EXPECT_TRUE(set_words_switch(db, {"w_0", "w_2", "nope"}, WordSwitch::enabled, false).ok);
  EXPECT_TRUE(set_words_switch(db, {"w_1"}, WordSwitch::dictation_enabled, false).ok);
  EXPECT_TRUE(set_words_switch(db, {"w_2"}, WordSwitch::study_enabled, false).ok);
  EXPECT_EQ(query_text(db, "SELECT group_concat(enabled || dictation_enabled || study_enabled || "
                           "':' || updated_at, ',') FROM words ORDER BY id"),
            "011:0,101:1,010:2");

  // One parameter is taken by the value: 32,765 ids fit, 32,766 do not.
  std::vector<std::string> many(32765, "x");
  EXPECT_TRUE(set_words_switch(db, many, WordSwitch::enabled, true).ok);
  many.push_back("x");
  EXPECT_EQ(set_words_switch(db, many, WordSwitch::enabled, true).text, "too many SQL variables");
  EXPECT_EQ(set_words_group(db, many, std::nullopt, 1).text, "too many SQL variables");
}

// An id in both lists ends disabled: w_1 becomes 0, w_0 becomes 1 and w_2 0. Two empty lists
// succeed.
TEST_F(WordCommands, StudySelectionDisableWins) {
  insert_words(3);
  db.exec("UPDATE words SET study_enabled = 0 WHERE id = 'w_0'");
  EXPECT_TRUE(set_study_selection(db, {"w_0", "w_1"}, {"w_1", "w_2"}).ok);
  EXPECT_EQ(query_text(db, "SELECT group_concat(study_enabled, '') FROM words ORDER BY id"), "100");
  EXPECT_TRUE(set_study_selection(db, {}, {}).ok);
}

// Every listed word is stamped, even one already in the group, so w_1 ends at 60. An unknown group
// fails on the foreign key, and nullopt clears the group. An empty list succeeds even with an
// unknown group.
TEST_F(WordCommands, SetWordsGroupStampsEveryListedWord) {
  db.exec("INSERT INTO word_groups VALUES ('g_1', 'A', 1, 1, 1)");
  insert_words(3);
  ASSERT_TRUE(set_words_group(db, {"w_0", "w_1"}, "g_1", 50).ok);
  ASSERT_TRUE(set_words_group(db, {"w_1"}, "g_1", 60).ok);  // already in it: stamped again
  EXPECT_EQ(query_text(db, "SELECT group_concat(ifnull(group_id, '-') || ':' || updated_at, ',') "
                           "FROM words ORDER BY id"),
            "g_1:50,g_1:60,-:2");
  EXPECT_EQ(set_words_group(db, {"w_2"}, "g_none", 70).text, "FOREIGN KEY constraint failed");
  ASSERT_TRUE(set_words_group(db, {"w_0"}, std::nullopt, 80).ok);
  EXPECT_EQ(query_text(db, "SELECT ifnull(group_id, '-') FROM words WHERE id = 'w_0'"), "-");
  EXPECT_TRUE(set_words_group(db, {}, "g_none", 1).ok);
}

// Only exact mark names are accepted, so a different case, a leading space and empty text are all
// refused. Only the last accepted mark and its time 9 remain in the row.
TEST_F(WordCommands, MarksAreOneOfFour) {
  insert(sample_word("w_1", "apple"));
  struct Case {
    const char* mark;
    const char* id;
    const char* answer;
  } cases[] = {
      {"starred", "w_1", "null"},
      {"Starred", "w_1", "未知的标记类型"},
      {" later", "w_1", "未知的标记类型"},
      {"", "w_1", "未知的标记类型"},
      {"later", "w_9", "记录不存在或已被删除"},
      {"mastered", "w_1", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(set_word_mark(db, c.id, c.mark, 9).text, c.answer) << c.mark;
  EXPECT_EQ(query_text(db, "SELECT mark || ':' || updated_at FROM words"), "mastered:9");
}

// Names clash regardless of case, so aNiMaLs is refused beside Animals. A group may change the
// case of its own name. Listing puts g_1 before g_2 at equal created_at. An update takes name,
// enabled and updated_at from the record but keeps created_at 5.
TEST_F(WordCommands, Groups) {
  ASSERT_TRUE(insert_group(db, {"g_2", "Animals", true, 5, 5}).ok);
  ASSERT_TRUE(insert_group(db, {"g_1", "水果", false, 5, 5}).ok);
  EXPECT_EQ(insert_group(db, {"g_3", "aNiMaLs", true, 6, 6}).text, "已存在同名分组");
  EXPECT_EQ(insert_group(db, {"g_1", "Other", true, 6, 6}).text,
            "UNIQUE constraint failed: word_groups.id");
  EXPECT_EQ(list_groups(db).text,
            R"([{"id":"g_1","name":"水果","enabled":false,"createdAt":5,"updatedAt":5},)"
            R"({"id":"g_2","name":"Animals","enabled":true,"createdAt":5,"updatedAt":5}])");

  EXPECT_TRUE(update_group(db, {"g_2", "ANIMALS", false, 99, 7}).ok);  // own name, other case
  EXPECT_EQ(query_text(db, "SELECT name || enabled || created_at || updated_at FROM word_groups "
                           "WHERE id = 'g_2'"),
            "ANIMALS057");
  EXPECT_EQ(update_group(db, {"g_1", "animals", true, 1, 1}).text, "已存在同名分组");
  EXPECT_EQ(update_group(db, {"g_9", "x", true, 1, 1}).text, "记录不存在或已被删除");
}

// The unknown g_9 leaves w_1 in its group. Deleting g_1 then clears group_id of its words but
// leaves their updated_at at 1000.
TEST_F(WordCommands, DeleteGroupUngroupsItsWordsOrChangesNothing) {
  ASSERT_TRUE(insert_group(db, {"g_1", "A", true, 1, 1}).ok);
  Word w = sample_word("w_1", "apple");
  w.group_id = "g_1";
  insert(w);
  EXPECT_EQ(delete_group(db, "g_9").text, "记录不存在或已被删除");
  EXPECT_EQ(query_text(db, "SELECT group_id FROM words"), "g_1");
  // Dangling reference (as after a restore): the missing group's delete
  // must roll back its ungrouping too.
  db.exec("PRAGMA foreign_keys = OFF; INSERT INTO words (id, word, normalized_word, "
          "next_review_at, created_at, updated_at, group_id) VALUES ('w_2', 'b', 'b', 1, 1, 1, "
          "'g_gone'); PRAGMA foreign_keys = ON;");
  EXPECT_EQ(delete_group(db, "g_gone").text, "记录不存在或已被删除");
  EXPECT_EQ(query_text(db, "SELECT group_id FROM words WHERE id = 'w_2'"), "g_gone");

  EXPECT_EQ(delete_group(db, "g_1").text, "null");
  EXPECT_EQ(query_text(db, "SELECT ifnull(group_id, '-') || updated_at FROM words WHERE id = "
                           "'w_1'"),
            "-1000");
}

// A NULL category lists as empty text. A stored state missing keys is replaced by the fresh state
// built from the row's next_review_at, 4242.
TEST_F(WordCommands, ListRepairsDictationStateAndReadsNullCategory) {
  insert(sample_word("w_1", "apple"));
  db.exec("UPDATE words SET category = NULL, next_review_at = 4242, "
          "dictation_state = '{\"weight\":100}'");
  Json w = listed()[0];
  EXPECT_EQ(w["category"], "");
  EXPECT_EQ(w["dictationState"], Json::parse(word_state_to_json(WordState::fresh(4242))));
}

// One damaged row makes the whole listing fail. The message names the column by index and name in
// table order: meanings 3, difficulty 10, weight 11. The cast of x'61ff' stores text with a byte
// that is not valid UTF-8.
TEST_F(WordCommands, ListFailsAsAWholeOnAnUnreadableRow) {
  insert(sample_word("w_1", "apple"));
  insert(sample_word("w_2", "pear"));
  struct Case {
    const char* damage;
    const char* error;
  } cases[] = {
      {"UPDATE words SET meanings = 'apple' WHERE id = 'w_2'",
       "conversion error in column 3 (meanings): not a JSON array of texts"},
      {"UPDATE words SET difficulty = 'hard' WHERE id = 'w_2'",
       "invalid column type at index 10 (difficulty): expected integer, found text"},
      {"UPDATE words SET weight = 'x' WHERE id = 'w_2'",
       "invalid column type at index 11 (weight): expected real, found text"},
      {"UPDATE words SET word = CAST(x'61ff' AS TEXT) WHERE id = 'w_2'",
       "invalid UTF-8 text in column 1 (word)"},
  };
  for (const Case& c : cases) {
    sqlite::Transaction undo(db);  // rolled back after each case
    db.exec(c.damage);
    Answer answer = list_words(db);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.error);
  }
  // After every rollback both rows list again.
  EXPECT_EQ(listed().size(), 2u);
}

}  // namespace
}  // namespace quillpad::store
