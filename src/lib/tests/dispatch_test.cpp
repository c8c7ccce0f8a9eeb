/*
 * Tests the command dispatch against a real setup in a fresh temporary data folder. Each call goes
 * through dispatch_command with argument text and is flattened to a string ("ok …", "err …" or
 * "unknown"), so whole answers can be compared. The tests cover name matching, storage commands on
 * the shared database, argument errors that leave the database unchanged, and the nesting-depth
 * limit. A separate test checks which failures during setup stop start-up.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "contract/command.h"
#include "contract/json_parse.h"
#include "lib/dispatch.h"
#include "lib/setup.h"

namespace quillpad {
namespace {

// Runs every task at once on the calling thread, so the answer callback has already run by the
// time dispatch_command returns; no command here needs a channel, so channel_from gives none.
class InlineHost final : public Host {
 public:
  void spawn(std::function<void()> task) override { task(); }
  void spawn_blocking(std::function<void()> task) override { task(); }
  std::shared_ptr<Channel> channel_from(const Json&) override { return nullptr; }
};

class Dispatch : public ::testing::Test {
 protected:
  // A random suffix keeps runs that happen at the same time out of each other's folders;
  // setup_app_in makes the folder and opens the database there.
  void SetUp() override {
    std::random_device random;
    dir = std::filesystem::temp_directory_path() /
          ("quillpad-dispatch-test-" + std::to_string(random()));
    ASSERT_EQ(setup_app_in(dir, app), std::nullopt);
  }
  void TearDown() override {
    app.db.reset();  // the connection closes before its folder goes
    std::filesystem::remove_all(dir);
  }
  store::DbState& db_state() { return *app.db; }

  // Answers "ok <json>" / "err <text>", or "unknown" for a name no command has.
  std::string call(std::string_view name, std::string_view args) {
    // Stays "unanswered" if a known command never calls back, which shows up as a test failure
    // instead of a stale answer.
    std::string out = "unanswered";
    bool known = dispatch_command(app.services, host, name, args, [&](Answer a) {
      out = (a.ok ? "ok " : "err ") + a.text;
    });
    return known ? out : "unknown";
  }

  std::filesystem::path dir;
  AppServices app;
  InlineHost host;
};

// Names match exactly, so a case change, a trailing space or camelCase is not a command; the
// not-found text keeps the name as given, trailing space included, hence the two spaces.
TEST_F(Dispatch, UnknownNamesAreNotHandled) {
  EXPECT_EQ(call("List_words", "{}"), "unknown");
  EXPECT_EQ(call("list_words ", "{}"), "unknown");
  EXPECT_EQ(call("listWords", "{}"), "unknown");
  EXPECT_EQ(command_not_found("list_words "), "Command list_words  not found");
}

TEST_F(Dispatch, RunsStoreCommandsThroughTheSharedDatabase) {
  EXPECT_EQ(call("list_words", "{}"), "ok []");
  EXPECT_EQ(call("insert_group", R"({"group":{"id":"g_1","name":"A","enabled":true,)"
                                 R"("createdAt":1,"updatedAt":1}})"),
            "ok null");
  // Empty argument text still succeeds, because list_groups reads no argument and so never parses
  // the text.
  EXPECT_EQ(call("list_groups", ""),
            R"(ok [{"id":"g_1","name":"A","enabled":true,"createdAt":1,"updatedAt":1}])");
  EXPECT_EQ(call("set_setting", R"({"key":"k","value":"v","now":1})"), "ok null");
  EXPECT_EQ(call("get_settings", "{}"), R"(ok {"k":"v"})");
  EXPECT_EQ(call("delete_words", R"({"ids":[]})"), "ok 0");
  // A mark the command does not know is refused with the command's own message, not an argument
  // error.
  EXPECT_EQ(call("set_word_mark", R"({"id":"w","mark":"x","now":1})"), "err 未知的标记类型");
  // The database file sits directly in the data folder under this fixed name.
  EXPECT_EQ(db_state().path, (dir / "quillpad.sqlite3").string());
}

TEST_F(Dispatch, ARejectedCallChangesNothing) {
  auto& db = db_state().connection;
  // Rows are written straight through the connection so the test does not depend on the insert
  // commands.
  db.exec("INSERT INTO word_groups VALUES ('g_1', 'A', 1, 1, 1);"
          "INSERT INTO words (id, word, normalized_word, next_review_at, created_at, updated_at, "
          "group_id) VALUES ('w_1', 'a', 'a', 1, 1, 1, 'g_1')");
  // Argument errors follow the form "invalid args `<key>` for command `<name>`: <reason>", whether
  // a key is missing or has the wrong type.
  EXPECT_EQ(call("set_words_enabled", R"({"ids":["w_1"]})"),
            "err invalid args `enabled` for command `set_words_enabled`: command "
            "set_words_enabled missing required key enabled");
  EXPECT_EQ(call("set_words_group", R"({"ids":["w_1"],"now":"5"})"),
            "err invalid args `now` for command `set_words_group`: invalid type: string \"5\", "
            "expected an integer");
  // Neither rejected call changed the word: it is still enabled and still in g_1.
  EXPECT_EQ(call("list_words", "{}").find("\"enabled\":false"), std::string::npos);
  EXPECT_NE(call("list_words", "{}").find("\"groupId\":\"g_1\""), std::string::npos);

  // groupId absent and null both ungroup.
  EXPECT_EQ(call("set_words_group", R"({"ids":["w_1"],"now":5})"), "ok null");
  EXPECT_NE(call("list_words", "{}").find("\"groupId\":null"), std::string::npos);
  EXPECT_EQ(call("set_words_group", R"({"ids":["w_1"],"groupId":"g_1","now":6})"), "ok null");
  EXPECT_EQ(call("set_words_group", R"({"ids":["w_1"],"groupId":null,"now":7})"), "ok null");
  EXPECT_NE(call("list_words", "{}").find("\"groupId\":null,"), std::string::npos);
}

// Builds levels opening brackets followed by as many closing ones; for example nested(2) is
// "[[]]".
std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A deep value followed by more keys once overflowed the stack while the
// argument text was parsed. The object of the arguments is one level, a
// record inside it another.
TEST_F(Dispatch, DeeplyNestedArgumentsAreRefusedWithoutEndingTheProgram) {
  const std::string too_deep = "JSON nested deeper than 256 levels";
  auto word = [](const std::string& id) { return R"({"id":)" + id + R"(,"word":"apple","x":1})"; };
  struct Case {
    std::string name;
    std::string args;
    std::string answer;
  };
  // The arguments object and the word record take two levels, so kMaxJsonDepth - 2 arrays reach
  // exactly the limit: the text parses and fails only on type. One more array goes past it and
  // gives the depth error.
  const Case cases[] = {
      {"insert_word", R"({"word":)" + word(nested(kMaxJsonDepth - 2)) + "}",
       "err invalid args `word` for command `insert_word`: invalid type: sequence, expected a string"},
      {"insert_word", R"({"word":)" + word(nested(kMaxJsonDepth - 1)) + "}",
       "err invalid args `word` for command `insert_word`: " + too_deep},
      {"insert_word", R"({"word":)" + word(nested(200000)) + "}",
       "err invalid args `word` for command `insert_word`: " + too_deep},
      {"import_words", R"({"words":[)" + word(nested(200000)) + R"(],"replaceState":false})",
       "err invalid args `words` for command `import_words`: " + too_deep},
      // The text is not read at all, so the first key the command reads names it.
      {"submit_review", R"({"word":{},"log":)" + word(nested(200000)) + "}",
       "err invalid args `word` for command `submit_review`: " + too_deep},
      {"ai_chat_stream",
       R"({"request":{"requestId":"r","url":"http://127.0.0.1:9/","apiKey":"k","body":)" +
           nested(200000) + R"(,"x":1},"onEvent":{"channel":1}})",
       "err invalid args `request` for command `ai_chat_stream`: " + too_deep},
      // Up to the limit an unread key is ignored as any other.
      {"set_setting", R"({"key":"k","value":"v","now":1,"x":)" + nested(kMaxJsonDepth - 1) + "}",
       "ok null"},
      {"set_setting", R"({"key":"k","value":"v","now":1,"x":)" + nested(kMaxJsonDepth) + "}",
       "err invalid args `key` for command `set_setting`: " + too_deep},
      // A command that reads no argument never looks at the text.
      {"list_words", R"({"x":)" + nested(200000) + R"(,"y":1})", "ok []"},
  };
  // The case text is cut to 80 characters so that a failure message stays readable despite the
  // 200000-level inputs.
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.name, c.args), c.answer) << c.name << " " << c.args.substr(0, 80);
  }
  // The program is still answering after the deep inputs, and the setting from the accepted case
  // is stored.
  EXPECT_EQ(call("get_settings", "{}"), R"(ok {"k":"v"})");
}

// Startup survives a "logs" path that is a plain file, but fails when the database cannot be
// opened or the data folder cannot be created.
TEST(Setup, ALogsFileDoesNotStopStartUpButAnUnopenableDatabaseDoes) {
  // The folder is named after the process id so that it differs from the random-named folders of
  // the Dispatch fixture.
  auto dir = std::filesystem::temp_directory_path() /
             ("quillpad-setup-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "logs") << "not a folder";
  AppServices app;
  EXPECT_EQ(setup_app_in(dir, app), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "quillpad.sqlite3"));

  auto blocked = dir / "blocked";
  // A folder sitting where the database file should be makes the open fail, and the answer is the
  // database library's own message.
  std::filesystem::create_directories(blocked / "quillpad.sqlite3");
  AppServices blocked_app;
  EXPECT_EQ(setup_app_in(blocked, blocked_app), "unable to open database file");

  // A data folder under a file cannot be made.
  AppServices unmade_app;
  auto error = setup_app_in(dir / "logs" / "sub", unmade_app);
  ASSERT_TRUE(error);
  // The error carries the operating system's error code in the form "(os error N)".
  EXPECT_NE(error->find("(os error 20)"), std::string::npos) << *error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quillpad
