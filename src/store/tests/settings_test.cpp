/*
 * Tests settings storage on a real database file. save_setting keeps one row per key with its
 * value and update time. get_settings returns every row as a single JSON object of text values, or
 * fails as a whole, with a column type message, when a stored key or value is not text.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace quillpad::store {
namespace {

// The second save of daily_goal replaces both value and updated_at instead of adding a row. An
// empty value, a non-ASCII key and a value holding quotes are kept exactly.
TEST(Settings, UpsertKeepsOneRowPerKey) {
  testing::TempDir dir;
  auto db = open_database(dir.file("quillpad.sqlite3"));
  EXPECT_EQ(get_settings(db).text, "{}");

  ASSERT_TRUE(save_setting(db, "daily_goal", "20", 1).ok);
  ASSERT_TRUE(save_setting(db, "daily_goal", "30", 2).ok);
  ASSERT_TRUE(save_setting(db, "theme", "", 3).ok);
  ASSERT_TRUE(save_setting(db, "名字", "\"值\"", 4).ok);
  EXPECT_EQ(testing::query_text(db, "SELECT value || ':' || updated_at FROM settings WHERE key = "
                                    "'daily_goal'"),
            "30:2");
  EXPECT_EQ(testing::query_int(db, "SELECT count(*) FROM settings"), 3);
  EXPECT_EQ(Json::parse(get_settings(db).text),
            Json::parse(R"({"daily_goal":"30","theme":"","名字":"\"值\""})"));
}

TEST(Settings, AnEntryNotStoredAsTextFailsTheRead) {
  testing::TempDir dir;
  auto db = open_database(dir.file("quillpad.sqlite3"));
  ASSERT_TRUE(save_setting(db, "theme", "paper", 1).ok);
  // A text column keeps a blob, and the key a NULL, as they come (for
  // example from a restored file).
  const std::pair<const char*, const char*> cases[] = {
      {"INSERT INTO settings VALUES ('daily_goal', x'3230', 1)",
       "invalid column type at index 1 (value): expected text, found blob"},
      {"INSERT INTO settings VALUES (NULL, 'x', 1)",
       "invalid column type at index 0 (key): expected text, found null"},
  };
  // Each case first deletes every row but theme, so exactly one damaged row is present when the
  // settings are read.
  for (const auto& [damage, error] : cases) {
    db.exec("DELETE FROM settings WHERE key <> 'theme'");
    db.exec(damage);
    Answer answer = get_settings(db);
    EXPECT_FALSE(answer.ok) << damage;
    EXPECT_EQ(answer.text, error);
  }
}

}  // namespace
}  // namespace quillpad::store
