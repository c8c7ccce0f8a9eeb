// list_words against a raw SQLite scan of the same rows, for word books of
// 3,700, 7,100 and 50,000 words. Prints figures and ratios; not a test.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/records.h"
#include "store/word_commands.h"
#include "store/word_rows.h"

namespace {

using namespace quillpad;
using Clock = std::chrono::steady_clock;

// Varied but repeatable fields follow from i. For i = 6, there are three meanings (kMeanings[0],
// [1] and [2], since 6 % 3 == 0), an example sentence (even), the category "gk" (6 % 4 != 0) and
// no accepted answers (6 % 5 != 0).
store::Word make_word(int i) {
  static const char* kMeanings[] = {"n. 苹果；苹果树", "v. 放弃；遗弃", "adj. 勇敢的；英勇的",
                                    "adv. 显然地", "n. 书；书籍；账簿", "v. 建立；创立"};
  store::Word w;
  // The suffix 100000000000 + i keeps every id the same length for any count used here.
  w.id = "w_3f1c2a7e-5b4d-4e8f-9a6b-" + std::to_string(100000000000 + i);
  w.word = "word" + std::to_string(i);
  w.normalized_word = w.word;
  w.meanings = {kMeanings[i % 6], kMeanings[(i + 1) % 6]};
  if (i % 3 == 0) w.meanings.push_back(kMeanings[(i + 2) % 6]);
  w.accepted_answers = i % 5 == 0 ? std::vector<std::string>{"word-" + std::to_string(i)}
                                  : std::vector<std::string>{};
  w.phonetic = "/ˈwɜːd/";
  if (i % 2 == 0) w.example_sentence = "This is an example sentence for word " + w.word + ".";
  w.category = i % 4 == 0 ? "cet4" : "gk";
  w.tags = {"pack", i % 2 == 0 ? "cet4" : "gk"};
  w.difficulty = 1 + i % 5;
  w.weight = 3.0 - (i % 7) * 0.31;
  w.stability_days = 0.25 + (i % 11) * 0.7;
  w.interval_days = (i % 13) * 0.5;
  w.ease_factor = 2.5 - (i % 5) * 0.1;
  w.repetitions = i % 4;
  w.attempt_count = i % 9;
  w.correct_count = i % 6;
  if (i % 3 == 0) {
    w.last_result = "correct";
    w.last_reviewed_at = 1765000000000 + i;
  }
  w.next_review_at = 1765000000000 + i * 1000;
  w.created_at = 1764000000000 + i;
  w.updated_at = w.created_at;
  w.dictation_state = store::WordState::fresh(w.next_review_at);
  // Every fourth word gets a dictation state that differs from fresh, so the state text is not
  // always the same.
  if (i % 4 == 0) {
    w.dictation_state.weight = 2.2;
    w.dictation_state.last_result = "wrong";
    w.dictation_state.last_reviewed_at = 1765000000000;
  }
  return w;
}

// Every column of every row read by its storage class, nothing built.
size_t raw_scan(sqlite::Connection& c) {
  // The read order is fixed by created_at then id. The checksum adds integers, truncated floats,
  // and each text's first byte and length, so every column is read. NULL and BLOB columns add
  // nothing.
  std::string sql =
      "SELECT " + std::string(store::WORD_COLUMNS) + " FROM words ORDER BY created_at ASC, id ASC";
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(c.raw(), sql.c_str(), -1, &stmt, nullptr);
  size_t checksum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // 32 is the number of word columns, as listed in the insert.
    for (int col = 0; col < 32; ++col) {
      switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER: checksum += static_cast<size_t>(sqlite3_column_int64(stmt, col)); break;
        case SQLITE_FLOAT: checksum += static_cast<size_t>(sqlite3_column_double(stmt, col)); break;
        case SQLITE_TEXT:
          checksum += sqlite3_column_text(stmt, col)[0];
          checksum += static_cast<size_t>(sqlite3_column_bytes(stmt, col));
          break;
        default: break;
      }
    }
  }
  sqlite3_finalize(stmt);
  return checksum;
}

template <class F>
double time_ms(F&& f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Returns the upper middle of a sorted copy. The run counts used (15 and 31) are odd, so it is the
// true middle.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / "quillpad-list-words-bench";
  std::printf("%8s  %10s  %14s  %6s  %10s\n", "words", "scan ms", "list_words ms", "ratio",
              "answer KB");
  for (int count : {3700, 7100, 50000}) {
    // Each size starts from an empty folder, so the table holds exactly count rows.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    sqlite::Connection c = store::open_database((dir / "quillpad.sqlite3").string());
    {
      // All rows are inserted in one transaction, so filling the table stays quick.
      sqlite::Transaction t(c);
      for (int i = 0; i < count; ++i) store::insert_word_row(c, make_word(i));
      t.commit();
    }
    // Larger books get fewer runs: 15 above 10,000 words, else 31.
    int runs = count > 10000 ? 15 : 31;
    size_t sink = 0;
    size_t answer_size = 0;
    // One warm-up each, so both read from a warm page cache.
    sink += raw_scan(c);
    answer_size = store::list_words(c).text.size();
    // The two alternate, so that both see the same machine state; the
    // ratio is the median of the runs' ratios.
    std::vector<double> scans, lists, ratios;
    for (int run = 0; run < runs; ++run) {
      double scan = time_ms([&] { sink += raw_scan(c); });
      double list = time_ms([&] {
        Answer answer = store::list_words(c);
        if (!answer.ok) std::abort();
        sink += answer.text.size();
      });
      scans.push_back(scan);
      lists.push_back(list);
      // Each ratio pairs the two runs taken back to back. The printed ratio is the median of
      // these, not the ratio of the medians.
      ratios.push_back(list / scan);
    }
    // sink reaches the output, so the scans and listings that feed it cannot be left out.
    std::printf("%8d  %10.2f  %14.2f  %5.2fx  %10zu%s\n", count, median(scans), median(lists), median(ratios),
                answer_size / 1024, sink == 0 ? " " : "");
  }
  std::filesystem::remove_all(dir);
  std::printf("target: list_words at most 2.0x the raw scan (ratio: median of the paired runs)\n");
}
