/*
 * Drives each review command through the command layer of DbCommandTest on a database seeded with
 * group g_1 and word w_1. The tests check that a submit keeps edits made to the word meanwhile,
 * and that a failure at any step leaves both the word and the logs unchanged. They also cover undo
 * working once, list order and the inclusive `since` bound, exact JSON for unusual stored values,
 * whole-listing failure on one bad row, reset leaving non-learning fields alone, and argument
 * rejection before any database work.
 */
#include "review/review_commands.h"

#include <gtest/gtest.h>

#include "lib/tests/db_command_fixture.h"

namespace quillpad::review {
namespace {

using store::testing::query_int;
using store::testing::query_text;
using store::testing::sample_word;

// A graded state as the page would send it after an answer.
store::Word graded(store::Word word, int64_t at) {
  // Every learning field and the dictation state get set values, so comparing the stored row shows
  // that each one was written.
  word.weight = 1.75;
  word.stability_days = 2.5;
  word.interval_days = 1.25;
  word.ease_factor = 2.6;
  word.repetitions = 3;
  word.consecutive_correct = 2;
  word.attempt_count = 4;
  word.correct_count = 3;
  word.wrong_count = 1;
  word.hint_count = 1;
  word.last_result = "correct";
  word.last_reviewed_at = at;
  // 86,400,000 ms is one day, so the next review falls one day after `at`.
  word.next_review_at = at + 86'400'000;
  word.updated_at = at;
  word.dictation_state.repetitions = 7;
  word.dictation_state.last_result = "wrong";
  return word;
}

store::ReviewLog make_log(const std::string& id, const std::string& word_id, int64_t at,
                          const std::string& result = "correct") {
  store::ReviewLog log;
  log.id = id;
  log.word_id = word_id;
  log.result = result;
  // hint_used is true by default, so a stored 1 must read back as true.
  log.hint_used = true;
  log.answer_text = "apple";
  log.expected_answer = "apple";
  log.weight_before = 3.0;
  log.weight_after = 1.75;
  log.interval_before = 0.0;
  log.interval_after = 1.25;
  log.reviewed_at = at;
  return log;
}

Json log_json(const store::ReviewLog& log) {
  std::string text;
  // The expected log JSON comes from store::append_review_log, the form the listing's row writer
  // is meant to match.
  store::append_review_log(text, log);
  return Json::parse(text);
}

class ReviewCommands : public testing::DbCommandTest {
 protected:
  void SetUp() override {
    DbCommandTest::SetUp();
    // Group g_1 exists so that set_words_group and pear.group_id below refer to a real group.
    ok("insert_group", {{"group", {{"id", "g_1"},
                                   {"name", "水果"},
                                   {"enabled", true},
                                   {"createdAt", 1},
                                   {"updatedAt", 1}}}});
    ok("insert_word", {{"word", word_json(apple_)}});
  }

  Json submit(const store::Word& word, const store::ReviewLog& log) {
    // ok() fails the test unless the command succeeds, so helpers built on it also check success.
    return ok("submit_review", {{"word", word_json(word)}, {"log", log_json(log)}});
  }

  // apple_ is the word exactly as inserted. Later comparisons treat it as the untouched state.
  store::Word apple_ = sample_word("w_1", "apple");
};

TEST_F(ReviewCommands, SubmitWritesTheLearningStateAndTheLogButNoEditOfTheWord) {
  // The card was drawn, then the word was edited on the word book page.
  store::Word drawn = apple_;
  // These three commands and the raw meanings update change w_1 after `drawn` was copied, so the
  // submitted word still carries the old values of these fields.
  ok("set_word_mark", {{"id", "w_1"}, {"mark", "starred"}, {"now", 2000}});
  ok("set_words_group", {{"ids", {"w_1"}}, {"groupId", "g_1"}, {"now", 2000}});
  ok("set_words_dictation_enabled", {{"ids", {"w_1"}}, {"enabled", false}});
  db().exec("UPDATE words SET meanings = '[\"n. 苹果树\"]' WHERE id = 'w_1'");

  // The answer is graded from the pre-edit copy. If update_learning_state wrote mark, group,
  // switch or meanings, the stored row would lose the edits.
  store::Word answered = graded(drawn, 9000);
  EXPECT_EQ(submit(answered, make_log("log_1", "w_1", 9000)), nullptr);

  Json stored = stored_word("w_1");
  Json expected = word_json(answered);
  // The edit stands ...
  expected["mark"] = "starred";
  expected["groupId"] = "g_1";
  expected["dictationEnabled"] = false;
  expected["meanings"] = {"n. 苹果树"};
  // ... and every learning field, the dictation state and the change time
  // are the answer's.
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(ok("list_review_logs", Json::object()),
            Json::array({log_json(make_log("log_1", "w_1", 9000))}));
}

TEST_F(ReviewCommands, FailuresRollBackEveryStep) {
  // log_1 and this graded state form the baseline that every failing case must leave in place.
  store::Word first = graded(apple_, 9000);
  submit(first, make_log("log_1", "w_1", 9000));
  const Json before = stored_word("w_1");
  store::Word second = graded(apple_, 9500);
  // wrong_count 99 appears in no stored row, so any part of `second` that leaked past a rollback
  // would show in stored_word.
  second.wrong_count = 99;

  // Cases fail at different steps. A duplicate id and an unknown word fail the insert after the
  // word update. A deleted word fails the update. A missing log fails the delete. A deleted
  // restored word fails after the delete. An unknown skip-log word fails after both the delete and
  // the update.
  struct Case {
    const char* what;
    const char* command;
    Json args;
    std::string message;
  } cases[] = {
      {"a log id that already exists", "submit_review",
       {{"word", word_json(second)}, {"log", log_json(make_log("log_1", "w_1", 9500))}},
       "UNIQUE constraint failed: review_logs.id"},
      {"a log naming no word", "submit_review",
       {{"word", word_json(second)}, {"log", log_json(make_log("log_2", "w_gone", 9500))}},
       "FOREIGN KEY constraint failed"},
      {"a word deleted meanwhile", "submit_review",
       {{"word", word_json(graded(sample_word("w_gone", "pear"), 9500))},
        {"log", log_json(make_log("log_2", "w_gone", 9500))}},
       "记录不存在或已被删除"},
      {"a withdrawn log", "undo_review",
       {{"logId", "log_missing"},
        {"restoredWord", word_json(second)},
        {"skipLog", log_json(make_log("log_2", "w_1", 9500, "skipped"))}},
       "记录不存在或已被删除"},
      {"a restored word deleted meanwhile", "undo_review",
       {{"logId", "log_1"},
        {"restoredWord", word_json(sample_word("w_gone", "pear"))},
        {"skipLog", log_json(make_log("log_2", "w_1", 9500, "skipped"))}},
       "记录不存在或已被删除"},
      {"a skip log naming no word", "undo_review",
       {{"logId", "log_1"},
        {"restoredWord", word_json(second)},
        {"skipLog", log_json(make_log("log_1", "w_gone", 9500, "skipped"))}},
       "FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error(c.command, c.args), c.message);
    // Both the word and the log list are compared after every case, so a partial commit from any
    // step is caught.
    EXPECT_EQ(stored_word("w_1"), before);
    EXPECT_EQ(ok("list_review_logs", Json::object()),
              Json::array({log_json(make_log("log_1", "w_1", 9000))}));
  }
}

TEST_F(ReviewCommands, UndoWithdrawsTheAnswerOnceAndRecordsTheSkip) {
  submit(graded(apple_, 9000), make_log("log_1", "w_1", 9000, "wrong"));
  store::Word restored = apple_;
  restored.updated_at = 9100;
  store::ReviewLog skip = make_log("log_2", "w_1", 9100, "skipped");
  Json args = {
      {"logId", "log_1"}, {"restoredWord", word_json(restored)}, {"skipLog", log_json(skip)}};

  EXPECT_EQ(ok("undo_review", args), nullptr);
  // The whole stored word equals `restored`, so undo writes every learning field back, not only
  // the counters.
  EXPECT_EQ(stored_word("w_1"), word_json(restored));
  EXPECT_EQ(ok("list_review_logs", Json::object()), Json::array({log_json(skip)}));

  // A second undo of the same answer changes nothing.
  args["skipLog"]["id"] = "log_3";
  // With a new skip-log id and a different weight, a second undo that went through would add a log
  // and change the word. Both checks below show that neither happened.
  args["restoredWord"]["weight"] = 5.5;
  EXPECT_EQ(error("undo_review", args), "记录不存在或已被删除");
  EXPECT_EQ(stored_word("w_1"), word_json(restored));
  EXPECT_EQ(count("review_logs"), 1);
}

TEST_F(ReviewCommands, ListsOldestFirstByIdWithinAMillisecondFromAnInclusiveBound) {
  ok("insert_word", {{"word", word_json(sample_word("w_2", "pear"))}});
  // Times arrive as 300, 200, 300, 100, so correct output needs both sort keys. log_b belongs to
  // w_2 for the delete check at the end.
  for (auto [id, at] : {std::pair{"log_c", 300}, {"log_b", 200}, {"log_a", 300}, {"log_d", 100}}) {
    store::ReviewLog log = make_log(id, id == std::string("log_b") ? "w_2" : "w_1", at);
    log.hint_used = at == 300;
    // Positional VALUES rely on the table's column order. Weights and intervals go in as integers
    // so the read-back-as-real case is exercised.
    db().exec(("INSERT INTO review_logs VALUES ('" + log.id + "', '" + log.word_id +
               "', 'wrong', " + (log.hint_used ? "1" : "0") + ", 'x', 'y', 3, 2, 0, 1, " +
               std::to_string(at) + ")")
                  .c_str());
  }
  auto ids = [](const Json& logs) {
    std::vector<std::string> out;
    for (const Json& log : logs) out.push_back(log["id"]);
    return out;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(ids(ok("list_review_logs", Json::object())), (Ids{"log_d", "log_b", "log_a", "log_c"}));
  EXPECT_EQ(ids(ok("list_review_logs", {{"since", nullptr}})),
            (Ids{"log_d", "log_b", "log_a", "log_c"}));
  // since 200 keeps log_b at exactly 200, and since 301 finds nothing, giving an empty array
  // rather than null.
  EXPECT_EQ(ids(ok("list_review_logs", {{"since", 200}})), (Ids{"log_b", "log_a", "log_c"}));
  EXPECT_EQ(ok("list_review_logs", {{"since", 301}}), Json::array());

  // Stored integers read back as reals, 0 and 1 as booleans.
  EXPECT_EQ(ok("list_review_logs", {{"since", 300}})[0].dump(),
            R"({"id":"log_a","wordId":"w_1","result":"wrong","hintUsed":true,"answerText":"x",)"
            R"("expectedAnswer":"y","weightBefore":3.0,"weightAfter":2.0,"intervalBefore":0.0,)"
            R"("intervalAfter":1.0,"reviewedAt":300})");

  // Deleting a word deletes its logs.
  ok("delete_word", {{"id", "w_2"}});
  // Removing w_2 also removes log_b, the only log naming it.
  EXPECT_EQ(ids(ok("list_review_logs", Json::object())), (Ids{"log_d", "log_a", "log_c"}));
}

TEST_F(ReviewCommands, ListsEveryValueExactlyAsTheColumnHoldsIt) {
  // Values put in by SQL, as a restored or older file may hold them.
  db().exec(R"sql(INSERT INTO review_logs VALUES
      ('log_t', 'w_1', 'correct_with_hint', 2, '苹果 "a\b"' || char(10, 9, 1) || '😀', 'apple',
       0.1 + 0.2, 3.0 * 0.82, 1e15, 123456789012345.0, 9007199254740993),
      ('log_n', 'w_1', 'wrong', -1, '', '', -2.5, 9e999, 5e-324, -1e-7, -9223372036854775808),
      ('log_z', 'w_1', 'skipped', 0, ' ', 'x', 3, -9e999, 1e300, 0, 0))sql");
  // call() returns the raw Answer, so the exact JSON text is compared, not a parsed value.
  Answer answer = call("list_review_logs", Json::object());
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text,
            R"([{"id":"log_n","wordId":"w_1","result":"wrong","hintUsed":true,"answerText":"",)"
            R"("expectedAnswer":"","weightBefore":-2.5,"weightAfter":null,)"
            R"("intervalBefore":5e-324,"intervalAfter":-1e-07,)"
            R"("reviewedAt":-9223372036854775808},)"
            R"({"id":"log_z","wordId":"w_1","result":"skipped","hintUsed":false,"answerText":" ",)"
            R"("expectedAnswer":"x","weightBefore":3.0,"weightAfter":null,)"
            R"("intervalBefore":1e+300,"intervalAfter":0.0,"reviewedAt":0},)"
            R"({"id":"log_t","wordId":"w_1","result":"correct_with_hint","hintUsed":true,)"
            R"("answerText":"苹果 \"a\\b\"\n\t\u0001😀","expectedAnswer":"apple",)"
            R"("weightBefore":0.30000000000000004,"weightAfter":2.46,"intervalBefore":1e+15,)"
            R"("intervalAfter":123456789012345.0,"reviewedAt":9007199254740993}])");
}

TEST_F(ReviewCommands, ListingFailsAsAWholeOnAnUnreadableRow) {
  // Two good logs exist, so each damaged log_2 must fail the whole listing, not just drop one row.
  submit(graded(apple_, 9000), make_log("log_1", "w_1", 9000));
  submit(graded(apple_, 9100), make_log("log_2", "w_1", 9100));
  // A table without the NOT NULL rules, as a file written elsewhere may have.
  db().exec(
      "ALTER TABLE review_logs RENAME TO old_logs;"
      "CREATE TABLE review_logs (id, word_id, result, hint_used, answer_text, expected_answer,"
      "  weight_before, weight_after, interval_before, interval_after, reviewed_at);"
      "INSERT INTO review_logs SELECT * FROM old_logs; DROP TABLE old_logs;");
  struct Case {
    const char* damage;
    const char* error;
  } cases[] = {
      {"UPDATE review_logs SET hint_used = 'yes' WHERE id = 'log_2'",
       "invalid column type at index 3 (hint_used): expected integer, found text"},
      {"UPDATE review_logs SET id = x'6c6f67' WHERE id = 'log_2'",
       "invalid column type at index 0 (id): expected text, found blob"},
      {"UPDATE review_logs SET answer_text = NULL WHERE id = 'log_2'",
       "invalid column type at index 4 (answer_text): expected text, found null"},
      {"UPDATE review_logs SET expected_answer = CAST(x'61ff' AS TEXT) WHERE id = 'log_2'",
       "invalid UTF-8 text in column 5 (expected_answer)"},
      {"UPDATE review_logs SET weight_after = '2.5' WHERE id = 'log_2'",
       "invalid column type at index 7 (weight_after): expected real, found text"},
      {"UPDATE review_logs SET interval_after = NULL WHERE id = 'log_2'",
       "invalid column type at index 9 (interval_after): expected real, found null"},
      {"UPDATE review_logs SET reviewed_at = 9100.5 WHERE id = 'log_2'",
       "invalid column type at index 10 (reviewed_at): expected integer, found real"},
      // The first unreadable column of the row decides the message.
      {"UPDATE review_logs SET result = 7, reviewed_at = 'x' WHERE id = 'log_2'",
       "invalid column type at index 2 (result): expected text, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    // Each damage is rolled back before the next case, so only one fault is present at a time.
    sqlite::Transaction undo(db());  // rolled back after each case
    db().exec(c.damage);
    EXPECT_EQ(error("list_review_logs", Json::object()), c.error);
  }
  // Once every case is rolled back, both logs list again.
  EXPECT_EQ(ok("list_review_logs", Json::object()).size(), 2u);
}

TEST_F(ReviewCommands, ResetReturnsEveryWordToTheFreshStateAndDeletesTheHistory) {
  // pear has a group, a mark and both switches off, so the comparison below shows that reset
  // leaves them untouched.
  store::Word pear = sample_word("w_2", "pear", 2000);
  pear.group_id = "g_1";
  pear.mark = "mastered";
  pear.enabled = false;
  pear.study_enabled = false;
  ok("insert_word", {{"word", word_json(pear)}});
  submit(graded(apple_, 9000), make_log("log_1", "w_1", 9000));
  submit(graded(pear, 9100), make_log("log_2", "w_2", 9100));

  // 1'700'000'000'123 becomes both next_review_at and updated_at for every word.
  EXPECT_EQ(ok("reset_progress", {{"now", 1'700'000'000'123}}), nullptr);

  EXPECT_EQ(count("review_logs"), 0);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM words WHERE next_review_at = 1700000000123 "
                            "AND updated_at = 1700000000123 AND last_result IS NULL "
                            "AND last_reviewed_at IS NULL"),
            2);
  EXPECT_EQ(query_text(db(), "SELECT dictation_state FROM words WHERE id = 'w_2'"),
            R"({"weight":3.0,"stabilityDays":0.25,"intervalDays":0.0,"easeFactor":2.5,)"
            R"("repetitions":0,"consecutiveCorrect":0,"attemptCount":0,"correctCount":0,)"
            R"("wrongCount":0,"hintCount":0,"lastReviewedAt":null,"lastResult":null,)"
            R"("nextReviewAt":1700000000123})");
  // Everything but the learning state is left alone.
  store::Word fresh_pear = pear;
  // `pear` was never replaced by its graded copy, so this comparison holds only if sample_word's
  // learning fields already equal the reset values.
  fresh_pear.next_review_at = fresh_pear.updated_at = 1'700'000'000'123;
  fresh_pear.dictation_state = store::WordState::fresh(1'700'000'000'123);
  EXPECT_EQ(stored_word("w_2"), word_json(fresh_pear));

  // With no words the reset still succeeds.
  ok("delete_words", {{"ids", {"w_1", "w_2"}}});
  // With no words, the UPDATE changes zero rows, and the reset still answers null.
  EXPECT_EQ(ok("reset_progress", {{"now", 5}}), nullptr);
}

TEST_F(ReviewCommands, MalformedArgumentsAreRejectedBeforeAnythingRuns) {
  store::Word answered = graded(apple_, 9000);
  // Dropping one required field makes the word argument fail to parse. The error names the field.
  Json no_category = word_json(answered);
  no_category.erase("category");
  struct Case {
    const char* command;
    Json args;
    std::string message;
  } cases[] = {
      {"reset_progress", Json::object(),
       "invalid args `now` for command `reset_progress`: command reset_progress missing "
       "required key now"},
      {"list_review_logs", {{"since", "0"}},
       "invalid args `since` for command `list_review_logs`: invalid type: string \"0\", "
       "expected an integer or null"},
      {"submit_review", {{"word", no_category}, {"log", log_json(make_log("log_1", "w_1", 1))}},
       "invalid args `word` for command `submit_review`: missing field `category`"},
      {"undo_review", {{"restoredWord", word_json(answered)}},
       "invalid args `logId` for command `undo_review`: command undo_review missing required "
       "key logId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(error(c.command, c.args), c.message);
  }
  // None of the cases wrote anything: no log exists, and w_1 is still the word as inserted.
  EXPECT_EQ(count("review_logs"), 0);
  EXPECT_EQ(stored_word("w_1"), word_json(apple_));
}

}  // namespace
}  // namespace quillpad::review
