// The runner as a whole process: real data folder, real dispatch.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/tests/http_fixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int exit_code;
  std::vector<std::string> lines;
  std::string stderr_text;
};

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root = fs::temp_directory_path() / ("quillpad-cmd-test-" + std::to_string(random()));
    fs::create_directories(root);
    data = root / "data";
  }
  void TearDown() override { fs::remove_all(root); }

  Outcome run(const std::vector<std::string>& input) {
    std::ofstream(root / "in.txt") << [&] {
      std::string text;
      for (const auto& line : input) text += line + "\n";
      return text;
    }();
    std::string command = std::string(QUILLPAD_CMD_PATH) + " --data-dir '" + data.string() +
                          "' < '" + (root / "in.txt").string() + "' > '" +
                          (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() +
                          "'";
    int status = std::system(command.c_str());
    Outcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, read_file(root / "err.txt")};
    std::istringstream out(read_file(root / "out.txt"));
    for (std::string line; std::getline(out, line);) result.lines.push_back(line);
    return result;
  }

  fs::path root;
  fs::path data;
};

const char* kWord =
    R"({"id":"w_1","word":"apple","normalizedWord":"apple","meanings":["n. 苹果"],)"
    R"("acceptedAnswers":[],"category":"","tags":[],"difficulty":1,"weight":3,)"
    R"("stabilityDays":0.25,"intervalDays":0,"easeFactor":2.5,"repetitions":0,)"
    R"("consecutiveCorrect":0,"attemptCount":0,"correctCount":0,"wrongCount":0,"hintCount":0,)"
    R"("nextReviewAt":1000,"createdAt":1,"updatedAt":1,"enabled":true,"studyEnabled":true,)"
    R"("mark":"none","dictationEnabled":true,"dictationState":[3,0.25,0,2.5,0,0,0,0,0,0,null,)"
    R"(null,0]})";

TEST_F(Runner, AnswersOneLinePerCall) {
  Outcome r = run({
      std::string(R"({"cmd":"insert_word","args":{"word":)") + kWord + "}}",
      R"({"cmd":"list_words"})",
      "",
      R"({"cmd":"list_words ","args":{}})",
      R"({"cmd":"delete_words","args":{"ids":["w_1","w_1"]}})",
      R"(not json)",
  });
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.lines.size(), 5u) << r.stderr_text;
  EXPECT_EQ(r.lines[0], R"({"ok": null})");
  // Chinese unescaped, reals with a point, keys in record order, the stored
  // dictation state's nextReviewAt of 0 repaired from the row.
  EXPECT_NE(r.lines[1].find(R"("meanings":["n. 苹果"])"), std::string::npos);
  EXPECT_NE(r.lines[1].find(R"("weight":3.0,"stabilityDays":0.25,"intervalDays":0.0)"),
            std::string::npos);
  Json listed = Json::parse(r.lines[1]);
  ASSERT_EQ(listed["ok"].size(), 1u);
  EXPECT_EQ(listed["ok"][0]["dictationState"]["nextReviewAt"], 1000);
  EXPECT_EQ(listed["ok"][0].begin().key(), "id");
  EXPECT_EQ(r.lines[2], R"({"err": "Command list_words  not found"})");
  EXPECT_EQ(r.lines[3], R"({"ok": 1})");
  EXPECT_TRUE(r.lines[4].starts_with(R"({"err": "quillpad-cmd: )"));
  EXPECT_TRUE(fs::is_regular_file(data / "quillpad.sqlite3"));
  EXPECT_TRUE(fs::is_directory(data / "logs"));
}

TEST_F(Runner, DataKeepsAcrossStarts) {
  run({R"({"cmd":"set_setting","args":{"key":"theme","value":"paper","now":1}})"});
  Outcome r = run({R"({"cmd":"get_settings","args":{}})"});
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], R"({"ok": {"theme":"paper"}})");
}

TEST_F(Runner, AFreshDataFolderNamesItsDatabaseAndBackupFolder) {
  Outcome r = run({R"({"cmd":"get_database_path"})", R"({"cmd":"get_backup_dir","args":{}})"});
  ASSERT_EQ(r.lines.size(), 2u) << r.stderr_text;
  EXPECT_EQ(r.lines[0], R"({"ok": ")" + (data / "quillpad.sqlite3").string() + R"("})");
  EXPECT_EQ(r.lines[1], R"({"ok": ")" + (data / "backups").string() + R"("})");
  EXPECT_FALSE(fs::exists(data / "backups"));
}

TEST_F(Runner, ALogsFileDoesNotStopStartUp) {
  fs::create_directories(data);
  std::ofstream(data / "logs") << "x";
  Outcome r = run({R"({"cmd":"list_groups"})"});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], R"({"ok": []})");
}

TEST_F(Runner, AnUnopenableDatabaseEndsStartUpWithOnePanicLog) {
  fs::create_directories(data / "quillpad.sqlite3");
  Outcome r = run({R"({"cmd":"list_words"})"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.stderr_text, "");  // the panic log replaces the report

  std::vector<fs::path> logs(fs::directory_iterator(data / "logs"), {});
  ASSERT_EQ(logs.size(), 1u);
  std::string name = logs[0].filename().string();
  ASSERT_TRUE(name.starts_with("panic-") && name.ends_with(".log")) << name;
  std::string seconds = name.substr(6, name.size() - 10);
  std::string text = read_file(logs[0]);
  std::string first_line = "Quillpad panic at " + seconds + "\n";
  ASSERT_TRUE(text.starts_with(first_line)) << text;
  std::string rest = text.substr(first_line.size());
  EXPECT_TRUE(rest.starts_with("panicked at ")) << rest;
  EXPECT_TRUE(rest.ends_with(":\nFailed to setup app: error encountered during setup hook: "
                             "unable to open database file\n"))
      << rest;
}

TEST_F(Runner, AStreamedChatShowsItsEventsBeforeItsOwnLine) {
  for (const char* name : {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) unsetenv(name);
  quillpad::testing::HttpFixture server([](const quillpad::testing::FixtureRequest& request) {
    if (request.target == "/v1/models") return quillpad::testing::reply(404, "text/plain", {"gone"});
    return quillpad::testing::reply(200, "text/event-stream",
                                    {"data: {\"delta\":\"\xE4\xBD", "\xA0好\"}\r\n\r\n", "data: [DONE]\r\n"});
  });
  const std::string chat = R"({"requestId":"r1","url":")" + server.url("/v1/chat/completions") +
                           R"(","apiKey":" sk-1 ","body":{"stream":true}})";
  Outcome r = run({
      R"({"cmd":"ai_chat_stream","args":{"request":)" + chat + R"(,"onEvent":{"channel":7}}})",
      R"({"cmd":"ai_chat_stream","args":{"request":)" + chat + "}}",
      R"({"cmd":"ai_list_models","args":{"request":[")" + server.url("/v1/models") + R"(",""]}})",
      R"({"cmd":"ai_chat_cancel","args":{"requestId":"r1"}})",
  });
  ASSERT_EQ(r.lines.size(), 8u) << r.stderr_text;
  EXPECT_EQ(r.lines[0], R"({"event": {"kind":"meta","status":200,"streaming":true}})");
  EXPECT_EQ(r.lines[1], R"({"event": {"kind":"chunk","text":"data: {\"delta\":\"你好\"}"}})");
  EXPECT_EQ(r.lines[2], R"({"event": {"kind":"chunk","text":"data: [DONE]"}})");
  EXPECT_EQ(r.lines[3], R"({"event": {"kind":"done"}})");
  EXPECT_EQ(r.lines[4], R"({"ok": null})");
  EXPECT_EQ(r.lines[5], R"({"err": "invalid args `onEvent` for command `ai_chat_stream`: )"
                        R"(command ai_chat_stream missing required key onEvent"})");
  EXPECT_EQ(r.lines[6], R"({"ok": {"status":404,"body":"gone"}})");
  EXPECT_EQ(r.lines[7], R"({"ok": null})");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-1");
  EXPECT_EQ(server.requests()[0].body, R"({"stream":true})");
}

TEST_F(Runner, WithoutADataFolderExplainsItsUse) {
  int status = std::system((std::string(QUILLPAD_CMD_PATH) + " 2>/dev/null </dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
