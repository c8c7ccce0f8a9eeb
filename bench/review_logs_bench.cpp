// list_review_logs over a history of 100,000 answers to 7,100 words, through
// the dispatch (argument text in, answer out), beside a yardstick measured in
// the same run on the same database: a raw SQLite scan of the same rows
// written into JSON text of the same shape the plainest way (every value
// appended as it comes, no checks, no escaping, no room reserved). They
// alternate run by run so that both see the same machine state; the figures
// are medians. Prints figures and the ratio; not a test.
#include <malloc.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "command_bench_support.h"
#include "review/review_log_rows.h"
#include "store/word_rows.h"

namespace quillpad::bench {
namespace {

constexpr int kWords = 7100;
constexpr int kLogs = 100'000;
constexpr int kRuns = 15;
constexpr int64_t kNow = 1'760'000'000'000;

// One answer as the practice page records it: ids of its own kind, the typed
// and the expected answer, and the scheduler's fractions before and after.
store::ReviewLog sample_log(int i) {
  static const char* kResults[] = {"correct", "correct", "wrong", "correct_with_hint", "skipped"};
  store::ReviewLog log;
  log.id = "log_" + std::to_string(10'000'000 + i) + "-7c4e-4b1a-8f3d-5e6a7b8c9d0e";
  int word = (i * 37) % kWords;
  log.word_id = sample_word(word, kNow).id;
  log.result = kResults[i % 5];
  log.hint_used = log.result == "correct_with_hint";
  log.expected_answer = "word" + std::to_string(word);
  log.answer_text = log.result == "skipped" ? ""
                    : log.result == "wrong" ? "wrod" + std::to_string(word)
                                            : log.expected_answer;
  log.weight_before = 3.0 - (i % 9) * 0.3;
  log.weight_after = log.weight_before * (log.result == "wrong" ? 1.35 : 0.82);
  log.interval_before = (i % 13) * 0.75;
  log.interval_after = log.result == "wrong" ? 0.0 : (log.interval_before + 0.25) * 2.35;
  log.reviewed_at = kNow - int64_t{kLogs - i} * 90'000;
  return log;
}

void fill(sqlite::Connection& connection) {
  sqlite::Transaction transaction(connection);
  for (int i = 0; i < kWords; ++i) store::insert_word_row(connection, sample_word(i, kNow));
  for (int i = 0; i < kLogs; ++i) review::insert_review_log_row(connection, sample_log(i));
  transaction.commit();
}

constexpr const char* kSelect =
    "SELECT id, word_id, result, hint_used, answer_text, expected_answer, weight_before, "
    "weight_after, interval_before, interval_after, reviewed_at "
    "FROM review_logs ORDER BY reviewed_at ASC, id ASC";

void append_number(std::string& out, auto value) {
  char buffer[32];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Steps through the rows, handing each to `row(stmt)`.
template <class Row>
void scan(sqlite3* db, Row&& row) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
  sqlite3_finalize(stmt);
}

// The same rows in the same order as JSON text of the same keys, written the
// plainest way.
std::string raw_scan(sqlite3* db) {
  static const char* kKeys[] = {
      "{\"id\":",           ",\"wordId\":",        ",\"result\":",       ",\"hintUsed\":",
      ",\"answerText\":",   ",\"expectedAnswer\":", ",\"weightBefore\":", ",\"weightAfter\":",
      ",\"intervalBefore\":", ",\"intervalAfter\":", ",\"reviewedAt\":"};
  std::string out = "[";
  scan(db, [&](sqlite3_stmt* stmt) {
    if (out.size() > 1) out += ',';
    for (int col = 0; col < 11; ++col) {
      out += kKeys[col];
      switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER: append_number(out, sqlite3_column_int64(stmt, col)); break;
        case SQLITE_FLOAT: append_number(out, sqlite3_column_double(stmt, col)); break;
        case SQLITE_TEXT:
          out += '"';
          out.append(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
          out += '"';
          break;
        default: out += "null"; break;
      }
    }
    out += '}';
  });
  out += ']';
  return out;
}

// Every value read by its storage class, nothing written: SQLite's own part
// of both, shown for reading the figures.
size_t read_only_scan(sqlite3* db) {
  size_t checksum = 0;
  scan(db, [&](sqlite3_stmt* stmt) {
    for (int col = 0; col < 11; ++col) {
      switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
          checksum += static_cast<size_t>(sqlite3_column_int64(stmt, col));
          break;
        case SQLITE_FLOAT:
          checksum += static_cast<size_t>(sqlite3_column_double(stmt, col));
          break;
        case SQLITE_TEXT: checksum += static_cast<size_t>(sqlite3_column_bytes(stmt, col)); break;
        default: break;
      }
    }
  });
  return checksum;
}

int run() {
  // glibc moves its threshold for serving large blocks by mmap after each
  // free, so one side's frees would decide whether the other's text grows in
  // reused or in fresh pages. A fixed threshold keeps the two apart.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  ScratchDb db;
  InlineHost host;
  fill(db.connection());

  // One warm-up each, so both read from a warm page cache.
  size_t answer_size = dispatch(db.services(), host, "list_review_logs", "{}").size();
  size_t scan_size = raw_scan(db.connection().raw()).size();
  size_t sink = 0;
  std::vector<double> lists, scans, reads, ratios;
  for (int run = 0; run < kRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    sink += dispatch(db.services(), host, "list_review_logs", "{}").size();
    double list_ms = seconds_since(start) * 1e3;
    start = std::chrono::steady_clock::now();
    sink += raw_scan(db.connection().raw()).size();
    double raw_ms = seconds_since(start) * 1e3;
    start = std::chrono::steady_clock::now();
    sink += read_only_scan(db.connection().raw());
    reads.push_back(seconds_since(start) * 1e3);
    lists.push_back(list_ms);
    scans.push_back(raw_ms);
    ratios.push_back(list_ms / raw_ms);
  }

  double list = median(lists);
  double raw = median(scans);
  std::printf("list_review_logs over %d words and %d logs, %d runs each beside one raw scan "
              "(medians)\n",
              kWords, kLogs, kRuns);
  std::printf("  list_review_logs through the dispatch: %8.2f ms (%.2f us per log, %zu KB)\n", list,
              list * 1e3 / kLogs, answer_size / 1024);
  std::printf("  raw SQLite scan into JSON text:        %8.2f ms (%.2f us per log, %zu KB)%s\n",
              raw, raw * 1e3 / kLogs, scan_size / 1024, sink == 0 ? " " : "");
  std::printf("  (raw SQLite scan, values read, no text: %.2f ms)\n", median(reads));
  std::printf("  ratio: %.2fx (median of the paired runs; target: at most 2.0x)\n",
              median(ratios));
  return 0;
}

}  // namespace
}  // namespace quillpad::bench

int main() { return quillpad::bench::run(); }
