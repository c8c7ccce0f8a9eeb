// create_backup and restore_backup of a 50,000-word book through the
// dispatch, beside the floors measured in the same run on the same
// database: "VACUUM INTO" of the same file, and for the restore the same
// SQL a restore needs (a VACUUM INTO for the safety copy, ATTACH, the quick
// check, and the replacement in one transaction) run straight on SQLite.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_bench_support.h"

namespace quillpad::bench {
namespace {

namespace fs = std::filesystem;

// Fixed clock value for every sample word; each round adds its round number to it, so each round's
// create_backup and restore_backup calls get their own file names.
constexpr int64_t kNow = 1'760'000'000'000;
constexpr int kWords = 50'000;
constexpr int kRounds = 7;

// Any failure prints the statement with SQLite's message and ends the process, because a failed
// step would leave every later figure meaningless.
void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error);
    std::exit(1);
  }
}

void raw_restore(sqlite3* db, const fs::path& safety, const fs::path& source) {
  exec(db, "VACUUM INTO '" + safety.string() + "'");
  exec(db, "PRAGMA foreign_keys = OFF");
  exec(db, "ATTACH DATABASE '" + source.string() + "' AS backup_db");
  exec(db, "PRAGMA backup_db.quick_check");
  // Deletes run children first (review_logs, words) and inserts run parents first (word_groups).
  // Words are copied by the shared column list, and the other tables are copied whole.
  exec(db,
       "BEGIN; DELETE FROM review_logs; DELETE FROM words; DELETE FROM word_groups; "
       "DELETE FROM settings; "
       "INSERT INTO word_groups SELECT * FROM backup_db.word_groups; "
       "INSERT INTO words (" +
           std::string(store::WORD_COLUMNS) + ") SELECT " + std::string(store::WORD_COLUMNS) +
           " FROM backup_db.words; "
           "INSERT INTO review_logs SELECT * FROM backup_db.review_logs; "
           "INSERT INTO settings SELECT * FROM backup_db.settings; COMMIT;");
  // Detaching after the commit frees the name backup_db, so the next round can attach again.
  exec(db, "DETACH DATABASE backup_db");
  exec(db, "PRAGMA foreign_keys = ON");
}

int run() {
  ScratchDb scratch;
  InlineHost host;
  // The book is imported once through the command, so every round backs up and restores the same
  // 50,000 words.
  std::string args = "{\"words\":[";
  for (int i = 0; i < kWords; ++i) {
    if (i > 0) args += ',';
    store::append_word(args, sample_word(i, kNow));
  }
  args += "],\"replaceState\":false}";
  dispatch(scratch.services(), host, "import_words", args);
  // This is the same connection the services use, so the floors and the commands work on one
  // database.
  sqlite3* db = scratch.connection().raw();
  fs::path folder = fs::path(scratch.services().db().path).parent_path() / "backups";
  fs::create_directories(folder);
  // This copy is made once, outside the timing, and every round restores from it.
  fs::path source = folder / "quillpad-backup-2025-10-09.sqlite3";
  exec(db, "VACUUM INTO '" + source.string() + "'");
  std::printf("book: %d words, database copy %.1f MiB\n", kWords,
              static_cast<double>(fs::file_size(source)) / (1024.0 * 1024.0));

  std::vector<double> vacuum, create, raw, restore;
  for (int round = 0; round < kRounds; ++round) {
    // VACUUM INTO refuses a target that already exists and holds data, so each round's copy is
    // removed before the next round.
    fs::path raw_copy = folder / "raw-copy.sqlite3";
    auto start = std::chrono::steady_clock::now();
    exec(db, "VACUUM INTO '" + raw_copy.string() + "'");
    vacuum.push_back(seconds_since(start));
    fs::remove(raw_copy);

    // For example, round 2 gives now = kNow + 2. The removal below then deletes
    // quillpad-backup-2025-10-10-1760000000002.sqlite3.
    std::string now = std::to_string(kNow + round);
    start = std::chrono::steady_clock::now();
    dispatch(scratch.services(), host, "create_backup",
             "{\"dayKey\":\"2025-10-10\",\"now\":" + now + ",\"manual\":true}");
    create.push_back(seconds_since(start));
    fs::remove(folder / ("quillpad-backup-2025-10-10-" + now + ".sqlite3"));

    fs::path raw_safety = folder / "raw-safety.sqlite3";
    start = std::chrono::steady_clock::now();
    // The raw restore runs first, and restore_backup then replaces the same content from the same
    // source.
    raw_restore(db, raw_safety, source);
    raw.push_back(seconds_since(start));
    fs::remove(raw_safety);

    start = std::chrono::steady_clock::now();
    dispatch(scratch.services(), host, "restore_backup",
             "{\"fileName\":\"" + source.filename().string() +
                 "\",\"dayKey\":\"2025-10-10\",\"now\":" + now + "}");
    restore.push_back(seconds_since(start));
    // This is the safety copy restore_backup writes before replacing, removed so the folder does
    // not grow.
    fs::remove(folder / ("quillpad-backup-2025-10-10-" + now + "-pre-restore.sqlite3"));
  }

  // With kRounds = 7, each median is the fourth of the sorted times.
  double v = median(vacuum), c = median(create), r = median(raw), s = median(restore);
  std::printf("median of %d rounds\n", kRounds);
  std::printf("  VACUUM INTO (floor)             %8.1f ms\n", v * 1000);
  std::printf("  create_backup                   %8.1f ms   %.2fx VACUUM INTO (target <= 1.3x)\n",
              c * 1000, c / v);
  std::printf("  restore SQL on SQLite (floor)   %8.1f ms   %.2fx VACUUM INTO\n", r * 1000, r / v);
  std::printf("  restore_backup                  %8.1f ms   %.2fx VACUUM INTO, %.2fx its floor "
              "(target <= 1.3x)\n",
              s * 1000, s / v, s / r);
  return 0;
}

}  // namespace
}  // namespace quillpad::bench

int main() { return quillpad::bench::run(); }
