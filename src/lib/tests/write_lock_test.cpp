// Two connections to one database file, as when a second process (the
// headless runner, a second window) writes beside the program: a writing
// command that finds the write lock held waits for it (SQLite's busy wait)
// and succeeds, instead of failing at once with "database is locked".
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/tests/db_command_fixture.h"

namespace quillpad::testing {
namespace {

using namespace std::chrono_literals;

class WriteLock : public DbCommandTest {
 protected:
  // Runs one call while the other connection holds the write lock, which
  // it gives up (committing its own row) after a moment.
  Answer call_while_locked(std::string_view name, const Json& args) {
    sqlite::Connection other = store::open_database(db_state().path);
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO settings VALUES ('held', 'x', 1) "
               "ON CONFLICT(key) DO UPDATE SET updated_at = updated_at + 1");
    std::thread release([&other] {
      std::this_thread::sleep_for(300ms);
      other.exec("COMMIT");
    });
    Answer answer = call(name, args);
    release.join();
    return answer;
  }
};

TEST_F(WriteLock, AnImportThatReadsBeforeItWritesWaitsForTheLock) {
  ok("insert_word", {{"word", word_json(store::testing::sample_word("w_1", "apple"))}});
  // The import looks each word up before it writes: a transaction that
  // began deferred would hold a read snapshot that cannot take the lock.
  Json words = Json::array({word_json(store::testing::sample_word("w_2", "apple")),
                            word_json(store::testing::sample_word("w_3", "pear"))});
  Answer answer = call_while_locked("import_words", {{"words", words}, {"replaceState", true}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text), Json::parse(R"({"inserted":1,"updated":1,"skipped":0})"));
  EXPECT_EQ(count("words"), 2);
  EXPECT_EQ(count("settings"), 1);  // the other connection's row is there too
}

TEST_F(WriteLock, AnAnswerWaitsForTheLock) {
  store::Word word = store::testing::sample_word("w_1", "apple");
  ok("insert_word", {{"word", word_json(word)}});
  word.repetitions = 1;
  word.updated_at = 9000;
  Json log = {{"id", "log_1"},          {"wordId", "w_1"},      {"result", "correct"},
              {"hintUsed", false},      {"answerText", "apple"}, {"expectedAnswer", "apple"},
              {"weightBefore", 3.0},    {"weightAfter", 2.5},   {"intervalBefore", 0},
              {"intervalAfter", 1},     {"reviewedAt", 9000}};
  Answer answer = call_while_locked("submit_review", {{"word", word_json(word)}, {"log", log}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(count("review_logs"), 1);
  EXPECT_EQ(stored_word("w_1")["repetitions"], 1);
}

}  // namespace
}  // namespace quillpad::testing
