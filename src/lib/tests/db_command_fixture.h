// A fixture for command tests: a fresh database in a temporary folder, lent
// to every call as the database service, and calls through the real dispatch
// (argument text in, answer out). Shared by the review, import and backup
// command tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contract/command.h"
#include "lib/dispatch.h"
#include "store/database.h"
#include "store/db_state.h"
#include "store/records.h"
#include "store/tests/test_support.h"

namespace quillpad::testing {

// Runs every task at once on the calling thread; the storage commands never
// spawn one.
class InlineHost final : public Host {
 public:
  void spawn(std::function<void()> task) override { task(); }
  void spawn_blocking(std::function<void()> task) override { task(); }
  std::shared_ptr<Channel> channel_from(const Json&) override { return nullptr; }
};

class DbCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<store::DbState>();
    db_->path = dir_.file(store::kDatabaseFileName);
    db_->connection = store::open_database(db_->path);
    services_.database = db_.get();
  }
  // The connection closes before its folder goes.
  void TearDown() override {
    services_.database = nullptr;
    db_.reset();
  }

  // One call through the dispatch.
  Answer call(std::string_view name, const Json& args) {
    Answer answer = Answer::error("<no answer>");
    bool known = dispatch_command(services_, host_, name, args.dump(),
                                  [&](Answer a) { answer = std::move(a); });
    EXPECT_TRUE(known) << name;
    return answer;
  }
  // A call that must succeed; answers its result parsed.
  Json ok(std::string_view name, const Json& args) {
    Answer answer = call(name, args);
    EXPECT_TRUE(answer.ok) << name << ": " << answer.text;
    return answer.ok ? Json::parse(answer.text) : Json();
  }
  // A call that must fail; answers its message.
  std::string error(std::string_view name, const Json& args) {
    Answer answer = call(name, args);
    EXPECT_FALSE(answer.ok) << name << " answered " << answer.text;
    return answer.text;
  }

  sqlite::Connection& db() { return db_->connection; }
  store::DbState& db_state() { return *db_; }
  const Services& services() const { return services_; }
  int64_t count(const std::string& table) {
    return store::testing::query_int(db(), "SELECT COUNT(*) FROM " + table);
  }
  // A word as the page sends it.
  static Json word_json(const store::Word& word) {
    std::string text;
    store::append_word(text, word);
    return Json::parse(text);
  }
  // Every stored word, as list_words answers them.
  Json stored_words() { return ok("list_words", Json::object()); }
  Json stored_word(const std::string& id) {
    for (const Json& word : stored_words()) {
      if (word["id"] == id) return word;
    }
    return nullptr;
  }

 private:
  store::testing::TempDir dir_;
  std::unique_ptr<store::DbState> db_;
  Services services_;
  InlineHost host_;
};

}  // namespace quillpad::testing
