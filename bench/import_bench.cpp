// import_words of a word pack's size and of a large book, through the
// dispatch (argument text in, answer out), beside the floor measured in the
// same run: parsing the same argument text (building and releasing the
// tree) plus a raw SQLite merge of the same rows (lookup and insert, prepared
// once, one transaction) into an equally fresh database.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_bench_support.h"

namespace quillpad::bench {
namespace {

// Fixed clock value, so every call to import_args with the same count builds identical text.
constexpr int64_t kNow = 1'760'000'000'000;

// Builds {"words":[...],"replaceState":false} from count sample words. It runs once per measure
// and once more only to print the size.
std::string import_args(int count) {
  std::string args = "{\"words\":[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) args += ',';
    store::append_word(args, sample_word(i, kNow));
  }
  args += "],\"replaceState\":false}";
  return args;
}

// The floor for the merge. Each word's normalized form is looked up, and the word is skipped if a
// row exists or else inserted with all 32 columns. Both statements are prepared once per run.
class RawMerge {
 public:
  explicit RawMerge(sqlite3* db) : db_(db) {}

  void run(const Json& words) {
    sqlite3_stmt* lookup = prepare("SELECT id FROM words WHERE normalized_word = ?1");
    sqlite3_stmt* insert = prepare(
        "INSERT INTO words (id, word, normalized_word, meanings, accepted_answers, phonetic, "
        "example_sentence, notes, category, tags, difficulty, weight, stability_days, "
        "interval_days, ease_factor, repetitions, consecutive_correct, attempt_count, "
        "correct_count, wrong_count, hint_count, last_result, last_reviewed_at, next_review_at, "
        "created_at, updated_at, enabled, group_id, study_enabled, mark, dictation_enabled, "
        "dictation_state) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
        "?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, "
        "?32)");
    // One transaction around the whole loop, so the commit cost is paid once, as the command pays
    // it.
    exec("BEGIN DEFERRED");
    for (const Json& w : words) {
      text(lookup, 1, w["normalizedWord"]);
      int rc = sqlite3_step(lookup);
      // The lookup is reset right after its step so it can be rebound for the next word. Rows
      // inserted earlier in this transaction are visible to it, so a repeated normalized word in
      // the input is skipped as well.
      sqlite3_reset(lookup);
      if (rc == SQLITE_ROW) continue;
      // The same column forms the row writer binds: lists and the dictation
      // state as compact JSON text.
      int p = 1;
      for (const char* key : {"id", "word", "normalizedWord"}) text(insert, p++, w[key]);
      for (const char* key : {"meanings", "acceptedAnswers"}) dump(insert, p++, w[key]);
      for (const char* key : {"phonetic", "exampleSentence", "notes", "category"}) {
        text(insert, p++, w[key]);
      }
      dump(insert, p++, w["tags"]);
      sqlite3_bind_int64(insert, p++, w["difficulty"].get<int64_t>());
      for (const char* key : {"weight", "stabilityDays", "intervalDays", "easeFactor"}) {
        sqlite3_bind_double(insert, p++, w[key].get<double>());
      }
      for (const char* key : {"repetitions", "consecutiveCorrect", "attemptCount", "correctCount",
                              "wrongCount", "hintCount"}) {
        sqlite3_bind_int64(insert, p++, w[key].get<int64_t>());
      }
      text(insert, p++, w["lastResult"]);
      integer(insert, p++, w["lastReviewedAt"]);
      for (const char* key : {"nextReviewAt", "createdAt", "updatedAt"}) {
        integer(insert, p++, w[key]);
      }
      // Booleans are stored as 0 or 1.
      sqlite3_bind_int64(insert, p++, w["enabled"].get<bool>() ? 1 : 0);
      text(insert, p++, w["groupId"]);
      sqlite3_bind_int64(insert, p++, w["studyEnabled"].get<bool>() ? 1 : 0);
      text(insert, p++, w["mark"]);
      sqlite3_bind_int64(insert, p++, w["dictationEnabled"].get<bool>() ? 1 : 0);
      dump(insert, p++, w["dictationState"]);
      // Any result other than SQLITE_DONE, such as a constraint error, ends the process through
      // fail.
      if (sqlite3_step(insert) != SQLITE_DONE) fail();
      sqlite3_reset(insert);
    }
    exec("COMMIT");
    sqlite3_finalize(lookup);
    sqlite3_finalize(insert);
  }

 private:
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) fail();
    return s;
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
  }
  // A JSON null becomes SQL NULL. A string is bound without a copy, pointing into the parsed tree,
  // so the tree must outlive the step. measure releases it only after run returns.
  static void text(sqlite3_stmt* s, int p, const Json& v) {
    if (v.is_null()) {
      sqlite3_bind_null(s, p);
    } else {
      const auto& t = v.get_ref<const std::string&>();
      sqlite3_bind_text(s, p, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    }
  }
  static void integer(sqlite3_stmt* s, int p, const Json& v) {
    if (v.is_null()) {
      sqlite3_bind_null(s, p);
    } else {
      sqlite3_bind_int64(s, p, v.get<int64_t>());
    }
  }
  // The dumped text is a local that dies at return, so SQLITE_TRANSIENT makes SQLite copy it
  // first.
  static void dump(sqlite3_stmt* s, int p, const Json& v) {
    std::string t = v.dump();
    sqlite3_bind_text(s, p, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  [[noreturn]] void fail() {
    std::fprintf(stderr, "raw SQLite failed: %s\n", sqlite3_errmsg(db_));
    std::exit(1);
  }

  sqlite3* db_;
};

// Each run uses two fresh scratch databases, one for the command and one for the floor. Every word
// is therefore new on both sides and both do the same inserts.
void measure(int count, int runs) {
  const std::string args = import_args(count);
  InlineHost host;
  std::vector<double> command_ms;
  std::vector<double> parse_ms;
  std::vector<double> merge_ms;
  for (int run = 0; run < runs; ++run) {
    {
      ScratchDb db;
      auto start = std::chrono::steady_clock::now();
      std::string answer = dispatch(db.services(), host, "import_words", args);
      command_ms.push_back(seconds_since(start) * 1e3);
      // The first run's answer is printed once, as a check of what the command reported.
      if (run == 0) std::printf("  answer: %s\n", answer.c_str());
    }
    {
      ScratchDb db;
      auto start = std::chrono::steady_clock::now();
      // The tree is parsed onto the heap so that its release can be timed on its own.
      auto parsed = std::make_unique<Json>(Json::parse(args));
      double parse = seconds_since(start);
      start = std::chrono::steady_clock::now();
      RawMerge(db.connection().raw()).run((*parsed)["words"]);
      merge_ms.push_back(seconds_since(start) * 1e3);
      // The command releases its parsed arguments too: count it with parsing.
      start = std::chrono::steady_clock::now();
      // The release time is added to the parse time, since the command also frees its arguments.
      parsed.reset();
      parse_ms.push_back((parse + seconds_since(start)) * 1e3);
    }
  }
  double command = median(command_ms);
  double parse = median(parse_ms);
  double merge = median(merge_ms);
  std::printf("  import_words through the dispatch: %8.1f ms\n", command);
  std::printf("  floor: parse and release %.1f ms + raw SQLite merge %.1f ms = %.1f ms\n", parse,
              merge, parse + merge);
  // For example, a command at 120 ms against 40 ms parsing plus 60 ms merging prints 1.20x.
  std::printf("  ratio: %.2fx (target: at most 1.30x)\n", command / (parse + merge));
}

int run() {
  // The small book gets 9 runs and the large one 3. With 3 runs the median is the middle one.
  for (auto [count, runs] : {std::pair{3700, 9}, std::pair{50000, 3}}) {
    std::printf("import_words of %d new words (median of %d runs, %.1f MB of arguments)\n", count,
                runs, static_cast<double>(import_args(count).size()) / 1e6);
    measure(count, runs);
  }
  return 0;
}

}  // namespace
}  // namespace quillpad::bench

int main() { return quillpad::bench::run(); }
