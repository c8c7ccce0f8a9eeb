// submit_review per answer, through the dispatch (argument text in, answer
// out), beside the floor measured in the same run on the same database: a
// raw SQLite transaction of the same shape (one word row's learning state
// updated, one log inserted; statements prepared once). The two alternate
// answer by answer so that the disk's mood hits both alike; the figures are
// medians, so a rare checkpoint does not decide them.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_bench_support.h"

namespace quillpad::bench {
namespace {

// The calls are built for twice kAnswers, because the second measurement uses the indices after
// the first.
constexpr int kWords = 7100;
constexpr int kAnswers = 2000;
constexpr int64_t kNow = 1'760'000'000'000;

// Answer i updates word i % kWords. For example, i = 7101 gives word 1 with weight 1.5 + (7101 %
// 7) * 0.25 = 1.5 + 3 * 0.25 = 2.25. The log id "log_a7101" is unique per answer.
std::string submit_args(int i) {
  store::Word word = sample_word(i % kWords, kNow);
  word.weight = 1.5 + (i % 7) * 0.25;
  word.stability_days = 2.5;
  word.interval_days = 1.25;
  word.repetitions = 3;
  word.attempt_count = 4;
  word.correct_count = 3;
  word.wrong_count = 1;
  word.last_result = "correct";
  word.last_reviewed_at = kNow + i;
  word.next_review_at = kNow + i + 86'400'000;
  word.updated_at = kNow + i;
  store::ReviewLog log{"log_a" + std::to_string(i), word.id, "correct", false, word.word,
                       word.word, 3.0, word.weight, 0.0, 1.25, kNow + i};
  std::string args = "{\"word\":";
  store::append_word(args, word);
  args += ",\"log\":";
  store::append_review_log(args, log);
  args += '}';
  return args;
}

// The same transaction written straight against SQLite.
class RawSubmit {
 public:
  explicit RawSubmit(sqlite3* db) : db_(db) {
    prepare(&begin_, "BEGIN DEFERRED");
    prepare(&commit_, "COMMIT");
    prepare(&update_,
            "UPDATE words SET weight = ?2, stability_days = ?3, interval_days = ?4, "
            "ease_factor = ?5, repetitions = ?6, consecutive_correct = ?7, attempt_count = ?8, "
            "correct_count = ?9, wrong_count = ?10, hint_count = ?11, last_result = ?12, "
            "last_reviewed_at = ?13, next_review_at = ?14, dictation_state = ?15, "
            "updated_at = ?16 WHERE id = ?1");
    prepare(&insert_,
            "INSERT INTO review_logs (id, word_id, result, hint_used, answer_text, "
            "expected_answer, weight_before, weight_after, interval_before, interval_after, "
            "reviewed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  }
  ~RawSubmit() {
    for (sqlite3_stmt* s : {begin_, commit_, update_, insert_}) sqlite3_finalize(s);
  }

  // The raw log ids use the prefix "log_r" and the command's use "log_a". The two logs written for
  // the same i therefore never share an id.
  void run(int i) {
    std::string id = sample_word(i % kWords, kNow).id;
    std::string log_id = "log_r" + std::to_string(i);
    step(begin_);
    sqlite3_bind_text(update_, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(update_, 2, 1.5);
    sqlite3_bind_double(update_, 3, 2.5);
    sqlite3_bind_double(update_, 4, 1.25);
    sqlite3_bind_double(update_, 5, 2.5);
    // Placeholders 6 to 11 are bound to their own numbers, for example repetitions 6 and
    // hint_count 11. Only the shape of the write matters here.
    for (int p = 6; p <= 11; ++p) sqlite3_bind_int64(update_, p, p);
    sqlite3_bind_text(update_, 12, "correct", -1, SQLITE_STATIC);
    sqlite3_bind_int64(update_, 13, kNow + i);
    sqlite3_bind_int64(update_, 14, kNow + i + 86'400'000);
    // The text is a constant that lives for the whole program, so SQLite may use it without a
    // copy.
    sqlite3_bind_text(update_, 15, kFreshState, -1, SQLITE_STATIC);
    sqlite3_bind_int64(update_, 16, kNow + i);
    step(update_);
    sqlite3_bind_text(insert_, 1, log_id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 3, "correct", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert_, 4, 0);
    sqlite3_bind_text(insert_, 5, "word", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert_, 6, "word", -1, SQLITE_STATIC);
    sqlite3_bind_double(insert_, 7, 3.0);
    sqlite3_bind_double(insert_, 8, 1.5);
    sqlite3_bind_double(insert_, 9, 0.0);
    sqlite3_bind_double(insert_, 10, 1.25);
    sqlite3_bind_int64(insert_, 11, kNow + i);
    step(insert_);
    step(commit_);
  }

 private:
  static constexpr const char* kFreshState =
      R"({"weight":3.0,"stabilityDays":0.25,"intervalDays":0.0,"easeFactor":2.5,)"
      R"("repetitions":0,"consecutiveCorrect":0,"attemptCount":0,"correctCount":0,)"
      R"("wrongCount":0,"hintCount":0,"lastReviewedAt":null,"lastResult":null,)"
      R"("nextReviewAt":1760000000000})";

  void prepare(sqlite3_stmt** out, const char* sql) {
    if (sqlite3_prepare_v2(db_, sql, -1, out, nullptr) != SQLITE_OK) fail();
  }
  // BEGIN and COMMIT also go through here, so a failure at any step ends the process. The reset
  // leaves the statement ready for the next call.
  void step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) fail();
    sqlite3_reset(s);
  }
  [[noreturn]] void fail() {
    std::fprintf(stderr, "raw SQLite failed: %s\n", sqlite3_errmsg(db_));
    std::exit(1);
  }

  sqlite3* db_;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

int run() {
  ScratchDb db;
  InlineHost host;
  {
    std::string args = "{\"words\":[";
    for (int i = 0; i < kWords; ++i) {
      if (i > 0) args += ',';
      store::append_word(args, sample_word(i, kNow));
    }
    args += "],\"replaceState\":false}";
    // The words are imported first, so every update in both measurements finds its row.
    dispatch(db.services(), host, "import_words", args);
  }

  std::vector<std::string> calls;
  // All argument texts are built before timing, so building JSON is not counted against the
  // command.
  for (int i = 0; i < 2 * kAnswers; ++i) calls.push_back(submit_args(i));
  RawSubmit raw(db.connection().raw());

  // Answers i from `first` on; answers the two medians in microseconds.
  auto measure = [&](int first) {
    std::vector<double> command_us;
    std::vector<double> raw_us;
    // Each command answer is followed at once by one raw transaction, so both meet the same disk
    // state.
    for (int i = first; i < first + kAnswers; ++i) {
      auto start = std::chrono::steady_clock::now();
      dispatch(db.services(), host, "submit_review", calls[static_cast<size_t>(i)]);
      command_us.push_back(seconds_since(start) * 1e6);
      start = std::chrono::steady_clock::now();
      raw.run(i);
      raw_us.push_back(seconds_since(start) * 1e6);
    }
    return std::pair{median(command_us), median(raw_us)};
  };

  auto [command, floor] = measure(0);
  std::printf("submit_review over %d words, %d answers, each beside one raw transaction "
              "(medians)\n",
              kWords, kAnswers);
  std::printf("  submit_review through the dispatch: %8.1f us per answer\n", command);
  std::printf("  raw SQLite transaction, same shape: %8.1f us per answer\n", floor);
  std::printf("  ratio: %.2fx (target: at most 1.30x)\n", command / floor);

  // The same without waiting for the disk, to show what the command adds
  // on top of SQLite's own work (arguments, statements, answer).
  db.connection().exec("PRAGMA synchronous = OFF");
  // The second half runs on indices kAnswers to 2 * kAnswers - 1, so its log ids are again new.
  auto [command_cpu, floor_cpu] = measure(kAnswers);
  std::printf("without the disk flush (synchronous = OFF; for reading the overhead only):\n");
  std::printf("  submit_review %.1f us, raw %.1f us: the command adds %.1f us per answer\n",
              command_cpu, floor_cpu, command_cpu - floor_cpu);
  return 0;
}

}  // namespace
}  // namespace quillpad::bench

int main() { return quillpad::bench::run(); }
