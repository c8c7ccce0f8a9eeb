/*
 * Drives the three import commands through the fixture's ok and error helpers against a real
 * database, checking both the answered counts and the stored rows. The cases cover the fields a
 * replacing import keeps from the stored word, record-by-record merging with repeats inside one
 * list, and the exact-text rule of the seed flag. They also cover restoring deleted seeds without
 * overwriting, the loss of a whole list on a database error, and rejection of arguments before any
 * database work.
 */
#include "wordbook/import_rows.h"

#include <gtest/gtest.h>

#include "lib/tests/db_command_fixture.h"

namespace quillpad::wordbook {
namespace {

using store::testing::query_int;
using store::testing::query_text;
using store::testing::sample_word;

// Builds the expected answer object, compared by JSON equality with the parsed answer.
Json counts(int64_t inserted, int64_t updated, int64_t skipped) {
  return {{"inserted", inserted}, {"updated", updated}, {"skipped", skipped}};
}

class ImportCommands : public testing::DbCommandTest {
 protected:
  // Serialises through word_json, the same form the commands read back.
  Json words_json(const std::vector<store::Word>& words) {
    Json list = Json::array();
    for (const store::Word& word : words) list.push_back(word_json(word));
    return list;
  }
  Json import(const std::vector<store::Word>& words, bool replace_state) {
    return ok("import_words", {{"words", words_json(words)}, {"replaceState", replace_state}});
  }
  std::string seed_flag() {
    // Answers the raw text stored under the seed key.
    return query_text(db(), "SELECT value FROM settings WHERE key = 'seed_imported'");
  }
};

TEST_F(ImportCommands, ReplacingKeepsTheLearnersOwnHandlingOfThePresentWord) {
  // The group is created so that the stored word's group_id meets the foreign key that the
  // database-error test hits with a missing group.
  ok("insert_group", {{"group", {{"id", "g_1"},
                                 {"name", "暂停的组"},
                                 {"enabled", false},
                                 {"createdAt", 1},
                                 {"updatedAt", 1}}}});
  store::Word stored = sample_word("w_1", "apple", 1000);
  stored.group_id = "g_1";
  stored.mark = "starred";
  stored.dictation_enabled = false;
  stored.study_enabled = false;
  stored.dictation_state.repetitions = 4;
  stored.dictation_state.last_result = "correct";
  ok("insert_word", {{"word", word_json(stored)}});

  // The file's record: another id, no group, its own switches and progress.
  store::Word imported = sample_word("w_file", "apple", 7000);
  imported.word = "Apple";
  imported.meanings = {"n. 苹果", "n. 苹果公司"};
  imported.weight = 1.5;
  imported.repetitions = 6;
  imported.last_result = "wrong";
  imported.last_reviewed_at = 6500;
  imported.enabled = false;
  imported.mark = "later";
  imported.updated_at = 7100;

  // One present word with replace set gives 0 inserted, 1 updated and 0 skipped.
  EXPECT_EQ(import({imported}, /*replace_state=*/true), counts(0, 1, 0));

  // Word text, meanings, weight, review progress and updated_at come from the file; only the
  // fields set below come from the stored row.
  store::Word expected = imported;
  expected.id = "w_1";
  expected.created_at = 1000;
  // The stored value of true wins over the file's false.
  expected.enabled = true;
  expected.study_enabled = false;
  expected.dictation_enabled = false;
  expected.group_id = "g_1";
  expected.mark = "starred";
  expected.dictation_state = stored.dictation_state;
  EXPECT_EQ(stored_words(), Json::array({word_json(expected)}));
}

// Without replace: pear is inserted as w_2, then pear_again finds w_2 and is skipped, and
// apple_again finds w_1 and is skipped, giving (1,0,2). With replace: pear is inserted, and
// pear_again and apple_again each update the stored row, giving (1,2,0).
TEST_F(ImportCommands, MergesRecordByRecordIncludingRepeatsWithinOneList) {
  ok("insert_word", {{"word", word_json(sample_word("w_1", "apple", 1000))}});
  store::Word pear = sample_word("w_2", "pear", 2000);
  store::Word pear_again = sample_word("w_3", "pear", 3000);
  pear_again.meanings = {"n. 梨（第二条）"};
  store::Word apple_again = sample_word("w_4", "apple", 4000);
  apple_again.meanings = {"n. 苹果（导入）"};

  struct Case {
    bool replace_state;
    Json answer;
    std::vector<std::string> meanings;  // of apple, then pear
    std::vector<std::string> ids;
  } cases[] = {
      {false, counts(1, 0, 2), {"n. 苹果", "n. 苹果"}, {"w_1", "w_2"}},
      {true, counts(1, 2, 0), {"n. 苹果（导入）", "n. 梨（第二条）"}, {"w_1", "w_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replace_state);
    // Each case starts from the same table: pear removed and apple restored to its first record.
    ok("delete_words", {{"ids", {"w_2", "w_3"}}});
    ok("update_word", {{"word", word_json(sample_word("w_1", "apple", 1000))}});
    EXPECT_EQ(import({pear, pear_again, apple_again}, c.replace_state), c.answer);
    Json words = stored_words();
    ASSERT_EQ(words.size(), 2u);
    // The ids are always the stored ones, never w_3 or w_4, since an update keeps the stored id.
    EXPECT_EQ(words[0]["id"], c.ids[0]);
    EXPECT_EQ(words[1]["id"], c.ids[1]);
    EXPECT_EQ(words[0]["meanings"][0], c.meanings[0]) << "apple";
    // Without replace, pear keeps the first record's meanings, which this case does not check.
    if (c.replace_state) {
      EXPECT_EQ(words[1]["meanings"][0], c.meanings[1]) << "pear";
    }
  }
}

TEST_F(ImportCommands, SkippingWritesNothing) {
  std::vector<store::Word> words = {sample_word("w_1", "apple"), sample_word("w_2", "pear")};
  import(words, false);
  const Json before = stored_words();
  for (store::Word& word : words) {
    word.id += "_file";
    word.updated_at = 99'999;
  }
  // Every record is skipped and no stored field changes, not even updated_at.
  EXPECT_EQ(import(words, false), counts(0, 0, 2));
  EXPECT_EQ(stored_words(), before);
  // Empty lists answer zero counts in both modes.
  EXPECT_EQ(import({}, false), counts(0, 0, 0));
  EXPECT_EQ(import({}, true), counts(0, 0, 0));
}

TEST_F(ImportCommands, SeedImportRunsUntilTheFlagIsExactlyTrue) {
  std::vector<store::Word> seeds = {sample_word("w_1", "apple"), sample_word("w_2", "pear")};
  Json args = {{"words", words_json(seeds)}, {"now", 4242}};

  // Absent, or any other text: the import runs and the flag becomes "true".
  for (const char* stored : {"<absent>", "TRUE", "1", "", "true "}) {
    SCOPED_TRACE(stored);
    ok("delete_words", {{"ids", {"w_1", "w_2"}}});
    db().exec("DELETE FROM settings");
    if (std::string(stored) != "<absent>") {
      ok("set_setting", {{"key", "seed_imported"}, {"value", stored}, {"now", 1}});
    }
    EXPECT_EQ(ok("seed_import", args), counts(2, 0, 0));
    EXPECT_EQ(seed_flag(), "true");
    EXPECT_EQ(query_int(db(), "SELECT updated_at FROM settings WHERE key = 'seed_imported'"),
              4242);
  }

  // Once set, nothing is written, even for seed words deleted since.
  ok("delete_word", {{"id", "w_1"}});
  // The deleted w_1 is not brought back: both records count as skipped. The flag's updated_at
  // stays at 4242, showing that it was not rewritten.
  EXPECT_EQ(ok("seed_import", args), counts(0, 0, 2));
  EXPECT_EQ(count("words"), 1);
  EXPECT_EQ(query_int(db(), "SELECT updated_at FROM settings WHERE key = 'seed_imported'"), 4242);

  // An empty list with the flag unset still sets it.
  db().exec("DELETE FROM settings");
  // An empty list with no flag still writes "true".
  EXPECT_EQ(ok("seed_import", {{"words", Json::array()}, {"now", 5}}), counts(0, 0, 0));
  EXPECT_EQ(seed_flag(), "true");
}

TEST_F(ImportCommands, RestoreSeedBringsBackDeletedSeedsAndNeverOverwrites) {
  store::Word apple = sample_word("w_1", "apple");
  store::Word pear = sample_word("w_2", "pear");
  ok("seed_import", {{"words", words_json({apple, pear})}, {"now", 10}});
  // The learner changed one seed word and deleted the other.
  apple.meanings = {"n. 我的苹果"};
  ok("update_word", {{"word", word_json(apple)}});
  ok("delete_word", {{"id", "w_2"}});

  store::Word apple_seed = sample_word("w_new1", "apple");
  store::Word pear_seed = sample_word("w_new2", "pear");
  // apple is present, though changed, so it is skipped; pear was deleted, so the new seed record
  // is inserted, giving (1,0,1). The flag time becomes 20.
  EXPECT_EQ(ok("restore_seed", {{"words", words_json({apple_seed, pear_seed})}, {"now", 20}}),
            counts(1, 0, 1));
  // The learner's apple keeps the learner's meanings, and pear comes back with the new seed id.
  EXPECT_EQ(stored_words(), Json::array({word_json(apple), word_json(pear_seed)}));
  EXPECT_EQ(query_int(db(), "SELECT updated_at FROM settings WHERE key = 'seed_imported'"), 20);

  db().exec("DELETE FROM settings");
  EXPECT_EQ(ok("restore_seed", {{"words", Json::array()}, {"now", 30}}), counts(0, 0, 0));
  EXPECT_EQ(seed_flag(), "true");
}

TEST_F(ImportCommands, ADatabaseErrorLeavesNothingOfTheListWithSqlitesOwnText) {
  ok("insert_word", {{"word", word_json(sample_word("w_1", "apple"))}});
  std::vector<store::Word> list;
  for (int i = 0; i < 99; ++i) {
    list.push_back(sample_word("w_new_" + std::to_string(i), "word" + std::to_string(i)));
  }
  store::Word taken_id = sample_word("w_1", "banana");  // a new word with a stored id
  store::Word no_group = sample_word("w_x", "cherry");
  no_group.group_id = "g_missing";
  // Its normalised form differs from the stored "apple", so the exact lookup misses. The record is
  // inserted and its id collides with w_1.
  store::Word same_word_other_text = sample_word("w_y", "apple ");  // exact text decides
  same_word_other_text.id = "w_1";

  struct Case {
    const char* what;
    store::Word last;
    std::string message;
  } cases[] = {
      {"id of another stored word", taken_id, "UNIQUE constraint failed: words.id"},
      {"group that does not exist", no_group, "FOREIGN KEY constraint failed"},
      {"normalised form compared unchanged", same_word_other_text,
       "UNIQUE constraint failed: words.id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<store::Word> words = list;
    // The first 99 records are valid new words; only the 100th fails.
    words.push_back(c.last);  // the 100th record
    Json args = {{"words", words_json(words)}};
    EXPECT_EQ(error("import_words", {{"words", args["words"]}, {"replaceState", true}}),
              c.message);
    EXPECT_EQ(error("seed_import", {{"words", args["words"]}, {"now", 1}}), c.message);
    EXPECT_EQ(error("restore_seed", {{"words", args["words"]}, {"now", 1}}), c.message);
    // Only the word inserted before the loop remains: the 99 inserts and the seed flag are all
    // undone, under each of the three commands.
    EXPECT_EQ(count("words"), 1);
    EXPECT_EQ(count("settings"), 0);
  }
}

// The cases are a single record where a list is expected, a record missing category, an integer
// for replaceState, a float for now, and a missing now. Each message names the offending argument
// and its command.
TEST_F(ImportCommands, MalformedArgumentsAreRejectedBeforeAnyDatabaseWork) {
  Json no_category = word_json(sample_word("w_2", "pear"));
  no_category.erase("category");
  Json good = Json::array({word_json(sample_word("w_1", "apple"))});
  struct Case {
    const char* command;
    Json args;
    std::string message;
  } cases[] = {
      {"import_words", {{"words", word_json(sample_word("w_1", "apple"))}, {"replaceState", false}},
       "invalid args `words` for command `import_words`: invalid type: map, expected a sequence "
       "of Word records"},
      {"import_words", {{"words", Json::array({good[0], no_category})}, {"replaceState", false}},
       "invalid args `words` for command `import_words`: missing field `category`"},
      {"import_words", {{"words", good}, {"replaceState", 0}},
       "invalid args `replaceState` for command `import_words`: invalid type: integer `0`, "
       "expected a boolean"},
      {"seed_import", {{"words", good}, {"now", 1.0}},
       "invalid args `now` for command `seed_import`: invalid type: floating point `1.0`, "
       "expected an integer"},
      {"restore_seed", {{"words", good}},
       "invalid args `now` for command `restore_seed`: command restore_seed missing required "
       "key now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(error(c.command, c.args), c.message);
  }
  // No case wrote anything to either table.
  EXPECT_EQ(count("words"), 0);
  EXPECT_EQ(count("settings"), 0);
}

}  // namespace
}  // namespace quillpad::wordbook
