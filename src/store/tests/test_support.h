// Shared fixtures of the store tests: a database in a fresh temporary folder
// and a complete sample word.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>

#include "store/database.h"
#include "store/records.h"
#include "store/sqlite.h"

namespace quillpad::store::testing {

// Makes a folder under the system temporary directory, named with two random numbers so that tests
// running at the same time rarely clash. The folder is removed with all its contents on
// destruction.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("quillpad-store-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Fills only the fields the tests need. word and normalized_word share one value, and nextReviewAt
// 5000 matches the fresh dictation state.
inline Word sample_word(const std::string& id, const std::string& normalized,
                        int64_t created_at = 1000) {
  Word w;
  w.id = id;
  w.word = normalized;
  w.normalized_word = normalized;
  w.meanings = {"n. 苹果"};
  w.category = "noun";
  w.next_review_at = 5000;
  w.created_at = created_at;
  w.updated_at = created_at;
  w.dictation_state = WordState::fresh(5000);
  return w;
}

// Runs one statement that answers one integer.
inline int64_t query_int(sqlite::Connection& c, const std::string& sql) {
  sqlite::Statement s = c.prepare(sql);
  // The result of step is not checked, so the SQL must yield a row.
  s.step();
  return s.column_int(0);
}

inline std::string query_text(sqlite::Connection& c, const std::string& sql) {
  sqlite::Statement s = c.prepare(sql);
  // Both "no row" and a NULL first column read as "<null>".
  if (!s.step() || s.column_type(0) == sqlite::ColumnType::null) return "<null>";
  return std::string(s.column_text(0));
}

}  // namespace quillpad::store::testing
