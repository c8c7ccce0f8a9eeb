// Shared pieces of the native benchmarks: a scratch database lent to the
// calls as their database service, calls through the real dispatch, a
// clock, and realistic word records.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "contract/command.h"
#include "lib/dispatch.h"
#include "store/database.h"
#include "store/db_state.h"
#include "store/records.h"

namespace quillpad::bench {

class InlineHost final : public Host {
 public:
  void spawn(std::function<void()> task) override { task(); }
  void spawn_blocking(std::function<void()> task) override { task(); }
  std::shared_ptr<Channel> channel_from(const Json&) override { return nullptr; }
};

// A fresh database file in its own folder under the system's temporary
// folder, lent to the calls as their database service; removed again on
// destruction.
class ScratchDb {
 public:
  ScratchDb() {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("quillpad-bench-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    db_ = std::make_unique<store::DbState>();
    db_->path = (dir_ / store::kDatabaseFileName).string();
    db_->connection = store::open_database(db_->path);
    services_.database = db_.get();
  }
  ~ScratchDb() {
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  sqlite::Connection& connection() { return db_->connection; }
  const Services& services() const { return services_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<store::DbState> db_;
  Services services_;
};

// Runs one command through the dispatch; exits on a failure, which would
// make every figure meaningless.
inline std::string dispatch(const Services& services, Host& host, std::string_view name,
                            std::string_view args) {
  Answer answer = Answer::error("<no answer>");
  dispatch_command(services, host, name, args, [&](Answer a) { answer = std::move(a); });
  if (!answer.ok) {
    std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(name.size()), name.data(),
                 answer.text.c_str());
    std::exit(1);
  }
  // Moved, not copied: a copy of a listing's megabytes is no part of the call.
  return std::move(answer.text);
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A complete word as the page builds it, with a little of everything.
inline store::Word sample_word(int i, int64_t now) {
  store::Word w;
  w.id = "w_" + std::to_string(100000000 + i) + "-3f2a-4c1b-9d7e-0123456789ab";
  w.word = "word" + std::to_string(i);
  w.normalized_word = w.word;
  w.meanings = {"n. 示例词义", "v. 另一个常用的中文释义"};
  w.accepted_answers = {};
  w.phonetic = "/ˈwɜːd/";
  w.example_sentence = "This is an example sentence for " + w.word + ".";
  w.notes = i % 3 == 0 ? std::optional<std::string>("记忆提示：拆分词根") : std::nullopt;
  w.category = i % 2 == 0 ? "CET-4" : "CET-6";
  w.tags = {"cet4", "词库"};
  w.difficulty = 2 + i % 2;
  w.next_review_at = now;
  w.created_at = now + i;
  w.updated_at = now + i;
  w.dictation_state = store::WordState::fresh(now);
  return w;
}

}  // namespace quillpad::bench
