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

// Reads the whole file into one string; if the file cannot be opened, the stream inserts nothing
// and the result is empty.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One runner process's result: its exit status (-1 when it did not end with a normal exit), its
// standard output split into lines, and all of its standard error.
struct Outcome {
  int exit_code;
  std::vector<std::string> lines;
  std::string stderr_text;
};

// Each test gets its own temporary root holding the input, output and error files and the data
// folder. The root outlives the individual runs, so several runs in one test share the same data.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps tests run side by side from sharing a folder. The data folder itself
    // is not created here, so the runner starts from nothing unless a test makes it.
    root = fs::temp_directory_path() / ("quillpad-cmd-test-" + std::to_string(random()));
    fs::create_directories(root);
    data = root / "data";
  }
  // Removes the root with everything a run left in it, database and backups included.
  void TearDown() override { fs::remove_all(root); }

  // `shell_prefix` runs before the runner in the same shell (limits, options
  // after the data folder go in `options`).
  Outcome run(const std::vector<std::string>& input, const std::string& shell_prefix = "",
              const std::string& options = "") {
    // The immediately called lambda joins the input lines, each ending in a newline, and writes
    // them to in.txt before the shell reads from it.
    std::ofstream(root / "in.txt") << [&] {
      std::string text;
      for (const auto& line : input) text += line + "\n";
      return text;
    }();
    // One shell command with standard input and output redirected to files. `options` must bring
    // its own leading space, because it is appended directly after the quoted data folder.
    std::string command = shell_prefix + std::string(QUILLPAD_CMD_PATH) + " --data-dir '" +
                          data.string() + "'" + options + " < '" + (root / "in.txt").string() + "' > '" +
                          (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() +
                          "'";
    // std::system returns a wait status, so the exit code must be unpacked with the macros from
    // sys/wait.h.
    int status = std::system(command.c_str());
    Outcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, read_file(root / "err.txt")};
    std::istringstream out(read_file(root / "out.txt"));
    for (std::string line; std::getline(out, line);) result.lines.push_back(line);
    return result;
  }

  fs::path root;
  fs::path data;
};

// A complete word record used as a template, both as a direct argument to insert_word and by
// import_line, which copies it and changes only its id and words.
const char* kWord =
    R"({"id":"w_1","word":"apple","normalizedWord":"apple","meanings":["n. 苹果"],)"
    R"("acceptedAnswers":[],"category":"","tags":[],"difficulty":1,"weight":3,)"
    R"("stabilityDays":0.25,"intervalDays":0,"easeFactor":2.5,"repetitions":0,)"
    R"("consecutiveCorrect":0,"attemptCount":0,"correctCount":0,"wrongCount":0,"hintCount":0,)"
    R"("nextReviewAt":1000,"createdAt":1,"updatedAt":1,"enabled":true,"studyEnabled":true,)"
    R"("mark":"none","dictationEnabled":true,"dictationState":[3,0.25,0,2.5,0,0,0,0,0,0,null,)"
    R"(null,0]})";

// Six input lines give five answers. The empty line gets no answer at all, while the misnamed
// command, the duplicate ids and the non-JSON line each get one.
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
  // Printing stderr on failure shows why the process stopped early, for example a setup failure.
  ASSERT_EQ(r.lines.size(), 5u) << r.stderr_text;
  EXPECT_EQ(r.lines[0], R"({"ok": null})");
  // Chinese unescaped, reals with a point, keys in record order, the stored
  // dictation state's nextReviewAt of 0 repaired from the row.
  EXPECT_NE(r.lines[1].find(R"("meanings":["n. 苹果"])"), std::string::npos);
  // A whole weight given as 3 comes back as 3.0.
  EXPECT_NE(r.lines[1].find(R"("weight":3.0,"stabilityDays":0.25,"intervalDays":0.0)"),
            std::string::npos);
  Json listed = Json::parse(r.lines[1]);
  ASSERT_EQ(listed["ok"].size(), 1u);
  EXPECT_EQ(listed["ok"][0]["dictationState"]["nextReviewAt"], 1000);
  EXPECT_EQ(listed["ok"][0].begin().key(), "id");
  // The name keeps its trailing space, which produces the double space before "not found".
  // Dispatch does not trim names.
  EXPECT_EQ(r.lines[2], R"({"err": "Command list_words  not found"})");
  // The same id listed twice answers 1, since there was only one word to delete.
  EXPECT_EQ(r.lines[3], R"({"ok": 1})");
  // "not json" fails the runner's own split step before any dispatch, so the error carries the
  // runner's prefix rather than a command's.
  EXPECT_TRUE(r.lines[4].starts_with(R"({"err": "quillpad-cmd: )"));
  EXPECT_TRUE(fs::is_regular_file(data / "quillpad.sqlite3"));
  EXPECT_TRUE(fs::is_directory(data / "logs"));
}

// The argument text goes to the dispatch as it came: any depth, any
// spacing, any key order, escapes untouched; the argument reader judges it.
TEST_F(Runner, PassesTheArgumentTextThroughAsItCame) {
  // The runner only counts brackets while skipping over a value, so 200000 levels pass through it.
  // The dispatch's argument reader then refuses them.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  Outcome r = run({
      R"({"cmd":"set_setting","args":)" + deep + "}",
      R"({"cmd":"delete_word","args":{"id":)" + deep + "}}",
      R"({ "args" : { "key" : "a\"b" , "value" : "\u00e9\n" , "now" : 1 } , "cmd" : "set_setting" })",
      R"({"cmd":"get_settings","args":null})",
      R"({"cmd":"get_settings"})",
  });
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.lines.size(), 5u) << r.stderr_text;
  // Both deep values are refused by depth, whether the depth sits at the argument object's top or
  // inside one member.
  EXPECT_EQ(r.lines[0], R"({"err": "invalid args `key` for command `set_setting`: JSON nested )"
                        R"(deeper than 256 levels"})");
  EXPECT_EQ(r.lines[1], R"({"err": "invalid args `id` for command `delete_word`: JSON nested )"
                        R"(deeper than 256 levels"})");
  // Spaces around every token, "args" before "cmd", and escaped quotes all split correctly.
  EXPECT_EQ(r.lines[2], R"({"ok": null})");
  EXPECT_EQ(r.lines[3], R"({"ok": {"a\"b":"é\n"}})");  // an argument text no command reads
  EXPECT_EQ(r.lines[4], r.lines[3]);
}

// A deep value followed by another key once overflowed the stack, in the
// argument text and in the command name alike.
TEST_F(Runner, DeeplyNestedTextIsAnsweredAndTheRunnerGoesOn) {
  // nested(n) is n opening brackets followed by n closing ones, which is n levels of empty array.
  auto nested = [](size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  auto insert = [](const std::string& id) {
    return R"({"cmd":"insert_word","args":{"word":{"id":)" + id + R"(,"word":"apple"}}})";
  };
  Outcome r = run({
      insert(nested(254)),  // with the arguments' object and the word's: 256 levels
      insert(nested(255)),
      insert(nested(200000)),
      R"({"cmd":"list_words","args":{"x":)" + nested(200000) + R"(,"y":1}})",
      R"({"cmd":{"a":)" + nested(200000) + R"(,"b":1}})",
      std::string(R"({"cmd":"insert_word","args":{"word":)") + kWord + "}}",
  });
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.lines.size(), 6u) << r.stderr_text;
  // At exactly 256 levels the depth check passes, so the reader gets as far as the type of id and
  // reports that an array is not a string.
  EXPECT_EQ(r.lines[0], R"({"err": "invalid args `word` for command `insert_word`: invalid type: )"
                        R"(sequence, expected a string"})");
  const std::string too_deep = R"({"err": "invalid args `word` for command `insert_word`: JSON )"
                               R"(nested deeper than 256 levels"})";
  EXPECT_EQ(r.lines[1], too_deep);
  EXPECT_EQ(r.lines[2], too_deep);
  // The deep unknown member "x" is ignored by list_words. The list is empty because all three
  // inserts before it failed.
  EXPECT_EQ(r.lines[3], R"({"ok": []})");
  // Here "cmd" is an object rather than a string, so the runner refuses the line itself. The deep
  // value before "b" is still skipped without overflowing.
  EXPECT_TRUE(r.lines[4].starts_with(R"({"err": "quillpad-cmd: )")) << r.lines[4];
  EXPECT_EQ(r.lines[5], R"({"ok": null})");
}

// Past the text's own end, a raw NUL is still no end of the line, and no
// float argument reads as infinity.
TEST_F(Runner, ARawNulOrAFloatPastRangeIsRefused) {
  // A NUL byte placed inside the line, between JSON and trailing text, between members, and after
  // a complete object.
  const std::string nul(1, '\0');
  Outcome r = run({
      R"({"cmd":"list_groups"})" + nul + "garbage ]]] not json",
      R"({"cmd":"list_groups")" + nul + "}",
      R"({"cmd":"set_setting","args":{"key":"k","value":"v","now":1})" + nul + R"({"now":2}})",
      R"({"cmd":"set_setting","args":{"key":"k","value":"v\u0000w","now":1}})",
      R"({"cmd":"tts_speak","args":{"text":"hi","voiceId":null,"rate":1e300,"volume":1}})",
      R"({"cmd":"tts_speak","args":{"text":"hi","voiceId":null,"rate":1,"volume":-3.5e38}})",
      R"({"cmd":"get_settings"})",
  });
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.lines.size(), 7u) << r.stderr_text;
  // The whole line, including everything after the NUL, must be a single JSON text, so trailing
  // bytes make the call invalid.
  EXPECT_TRUE(r.lines[0].starts_with(R"({"err": "quillpad-cmd: )")) << r.lines[0];
  EXPECT_TRUE(r.lines[1].starts_with(R"({"err": "quillpad-cmd: )")) << r.lines[1];
  EXPECT_TRUE(r.lines[2].starts_with(R"({"err": "quillpad-cmd: )")) << r.lines[2];
  EXPECT_EQ(r.lines[3], R"({"ok": null})");
  // 1e300 is beyond any finite float. In the next line, -3.5e38 lies just past the largest finite
  // single-precision magnitude, about 3.4e38. Both are refused rather than turned into infinity.
  EXPECT_EQ(r.lines[4], R"({"err": "invalid args `rate` for command `tts_speak`: invalid type: )"
                        R"(floating point `1e+300`, expected a number"})");
  EXPECT_EQ(r.lines[5], R"({"err": "invalid args `volume` for command `tts_speak`: invalid type: )"
                        R"(floating point `-3.5e+38`, expected a number"})");
  // The refused third line did not change "k", so the value comes from the fourth line, and its
  // NUL is written back out as the escape.
  EXPECT_EQ(r.lines[6], R"({"ok": {"k":"v\u0000w"}})");
}

// A line of a quarter of a million members, in the line and in its
// arguments, is answered in time close to its size.
TEST_F(Runner, AWideLineIsAnsweredWhole) {
  // Each member ends with a comma, so the text can be followed by further keys inside the same
  // object.
  std::string members;
  for (int i = 0; i < 256000; ++i) members += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  Outcome r = run({
      R"({"cmd":"set_setting","args":{)" + members + R"("key":"k","value":"v","now":1}})",
      "{" + members + R"("cmd":"get_settings","args":{)" + members + R"("x":0}})",
  });
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.lines.size(), 2u) << r.stderr_text;
  // set_setting ignores the quarter million extra members and reads only key, value and now.
  EXPECT_EQ(r.lines[0], R"({"ok": null})");
  // The split walks every top-level member before it finds "cmd", and get_settings ignores its
  // oversized arguments.
  EXPECT_EQ(r.lines[1], R"({"ok": {"k":"v"}})");
}

// Two separate processes use the same data folder, so the second one sees what the first one
// stored.
TEST_F(Runner, DataKeepsAcrossStarts) {
  run({R"({"cmd":"set_setting","args":{"key":"theme","value":"paper","now":1}})"});
  Outcome r = run({R"({"cmd":"get_settings","args":{}})"});
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], R"({"ok": {"theme":"paper"}})");
}

// Starting with no data folder at all, both paths are answered as being inside it.
TEST_F(Runner, AFreshDataFolderNamesItsDatabaseAndBackupFolder) {
  Outcome r = run({R"({"cmd":"get_database_path"})", R"({"cmd":"get_backup_dir","args":{}})"});
  ASSERT_EQ(r.lines.size(), 2u) << r.stderr_text;
  EXPECT_EQ(r.lines[0], R"({"ok": ")" + (data / "quillpad.sqlite3").string() + R"("})");
  EXPECT_EQ(r.lines[1], R"({"ok": ")" + (data / "backups").string() + R"("})");
  // Asking for the backup folder's path does not create the folder.
  EXPECT_FALSE(fs::exists(data / "backups"));
}

// A restore killed during its safety copy leaves the partial copy and its
// journal; the next start clears them and nothing else.
TEST_F(Runner, StartUpClearsWhatAKilledCopyLeft) {
  // The leftovers start with quillpad-backup- and end in .sqlite3.partial or its -journal. The
  // kept names break one of those two rules, by their ending or by their start.
  fs::create_directories(data / "backups");
  const std::vector<std::string> leftovers = {
      "quillpad-backup-2024-05-02-9-pre-restore.sqlite3.partial",
      "quillpad-backup-2024-05-02-9-pre-restore.sqlite3.partial-journal",
      "quillpad-backup-2024-05-02.sqlite3.partial"};
  const std::vector<std::string> kept = {"quillpad-backup-keep.sqlite3.partial.sqlite3",
                                         "notes.sqlite3.partial"};
  for (const auto& name : leftovers) std::ofstream(data / "backups" / name) << "x";
  for (const auto& name : kept) std::ofstream(data / "backups" / name) << "mine";

  Outcome r = run({R"({"cmd":"list_groups"})"});
  ASSERT_EQ(r.lines.size(), 1u) << r.stderr_text;
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(data / "backups" / name)) << name;
  for (const auto& name : kept) EXPECT_EQ(read_file(data / "backups" / name), "mine") << name;
}

// A plain file named logs, where the log folder would go, does not stop start-up or the call.
TEST_F(Runner, ALogsFileDoesNotStopStartUp) {
  fs::create_directories(data);
  std::ofstream(data / "logs") << "x";
  Outcome r = run({R"({"cmd":"list_groups"})"});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], R"({"ok": []})");
}

// A folder sitting where the database file should be makes the database impossible to open, so
// setup fails before any line is read.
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
  // The name is "panic-" (6 characters), then the seconds, then ".log" (4 characters). For
  // example, "panic-123.log" has 13 characters and substr(6, 3) gives "123".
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
  // With the proxy variables cleared, the requests go straight to the local fixture.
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
  // Four events come out before the first call's own line, followed by one answer each for the
  // three remaining calls.
  ASSERT_EQ(r.lines.size(), 8u) << r.stderr_text;
  EXPECT_EQ(r.lines[0], R"({"event": {"kind":"meta","status":200,"streaming":true}})");
  EXPECT_EQ(r.lines[1], R"({"event": {"kind":"chunk","text":"data: {\"delta\":\"你好\"}"}})");
  EXPECT_EQ(r.lines[2], R"({"event": {"kind":"chunk","text":"data: [DONE]"}})");
  EXPECT_EQ(r.lines[3], R"({"event": {"kind":"done"}})");
  EXPECT_EQ(r.lines[4], R"({"ok": null})");
  // Without onEvent the stream call is refused by the argument reader, so no request is sent.
  EXPECT_EQ(r.lines[5], R"({"err": "invalid args `onEvent` for command `ai_chat_stream`: )"
                        R"(command ai_chat_stream missing required key onEvent"})");
  // A 404 from the server is still an ok answer, carrying the status and the body.
  EXPECT_EQ(r.lines[6], R"({"ok": {"status":404,"body":"gone"}})");
  // Cancelling r1 after its stream has finished still answers null.
  EXPECT_EQ(r.lines[7], R"({"ok": null})");
  // Only the first chat call and the model list reach the server.
  ASSERT_EQ(server.requests().size(), 2u);
  // The spaces around the API key are trimmed before it goes into the header.
  EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-1");
  EXPECT_EQ(server.requests()[0].body, R"({"stream":true})");
}

// An import_words call of `count` words, w_<first> onwards.
std::string import_line(int first, int count) {
  // Each word is a copy of kWord with a unique id and word, so an import of count words adds count
  // rows.
  Json words = Json::array();
  for (int i = first; i < first + count; ++i) {
    Json word = Json::parse(kWord);
    word["id"] = "w_" + std::to_string(i);
    word["word"] = word["normalizedWord"] = "word" + std::to_string(i);
    words.push_back(word);
  }
  // dump() writes the call on a single line, which the runner needs because it reads one call per
  // line.
  return Json{{"cmd", "import_words"}, {"args", {{"words", words}, {"replaceState", false}}}}.dump();
}

// A copy that fails half-way (here: the file-size limit of the process)
// leaves nothing in the backup folder; the next call makes a whole copy.
TEST_F(Runner, AFailedBackupCopyLeavesNothingAndTheNextIsWhole) {
  Outcome filled = run({import_line(0, 2000)});
  ASSERT_EQ(filled.lines.size(), 1u) << filled.stderr_text;
  ASSERT_TRUE(filled.lines[0].starts_with(R"({"ok")")) << filled.lines[0];

  const std::string backup = R"({"cmd":"create_backup","args":{"dayKey":"2024-05-01","now":1,"manual":false}})";
  // 256 KiB at most per file, and writing past it fails instead of ending the process.
  Outcome limited = run({backup, R"({"cmd":"list_backups"})"}, "trap '' XFSZ; ulimit -f 256; ");
  // The trap makes the oversized write fail instead of killing the runner, so both calls are
  // answered.
  ASSERT_EQ(limited.lines.size(), 2u) << limited.stderr_text;
  EXPECT_EQ(limited.lines[0], R"({"err": "disk I/O error"})");
  EXPECT_EQ(limited.lines[1], R"({"ok": []})");
  // The copy that failed left no partial file behind.
  EXPECT_TRUE(fs::is_empty(data / "backups"));

  // The same backup call, made without the limit, and then a restore from it.
  Outcome next = run({backup, R"({"cmd":"restore_backup","args":{"fileName":"quillpad-backup-2024-05-01.sqlite3","dayKey":"2024-05-02","now":2}})",
                      R"({"cmd":"list_words"})"});
  ASSERT_EQ(next.lines.size(), 3u) << next.stderr_text;
  Json made = Json::parse(next.lines[0]);
  ASSERT_TRUE(made.contains("ok")) << next.lines[0];
  // The whole copy is larger than the earlier limit, which shows it could not have been written
  // under that limit.
  EXPECT_GT(made["ok"]["size"].get<int64_t>(), 256 * 1024);
  EXPECT_TRUE(next.lines[1].starts_with(R"({"ok")")) << next.lines[1];
  // The restore brings back all 2000 words.
  EXPECT_EQ(Json::parse(next.lines[2])["ok"].size(), 2000u);
}

// Under a file-size limit a write that crosses it fails and the call answers
// (SQLite's own text for the database, the system's for an export); the
// process goes on and the database stays whole.
TEST_F(Runner, AWriteBeyondTheFileSizeLimitIsAnsweredNotFatal) {
  // The same 2000-word database as the previous test.
  Outcome filled = run({import_line(0, 2000)});
  ASSERT_EQ(filled.lines.size(), 1u) << filled.stderr_text;
  ASSERT_TRUE(filled.lines[0].starts_with(R"({"ok")")) << filled.lines[0];

  const std::string exported = Json{{"cmd", "export_json_file"},
                                    {"args", {{"defaultName", "x.json"},
                                              {"content", std::string(300 * 1024, 'x')}}}}
                                   .dump();
  // 256 KiB at most per file; the signal is left as the shell has it.
  Outcome limited = run({import_line(2000, 3000),
                         R"({"cmd":"create_backup","args":{"dayKey":"2024-05-01","now":1,"manual":false}})",
                         exported, R"({"cmd":"list_groups"})"},
                        "ulimit -f 256; ", " --save-dialog-answer '" + (root / "out.json").string() + "'");
  // The runner keeps going and exits normally even though writes failed.
  EXPECT_EQ(limited.exit_code, 0);
  ASSERT_EQ(limited.lines.size(), 4u) << limited.stderr_text;
  EXPECT_EQ(limited.lines[0], R"({"err": "disk I/O error"})");
  EXPECT_EQ(limited.lines[1], R"({"err": "disk I/O error"})");
  // The export's failure carries the operating system's text, unlike the database's.
  EXPECT_EQ(limited.lines[2], R"x({"err": "File too large (os error 27)"})x");
  // A failed export leaves no partial file at the path that was typed.
  EXPECT_FALSE(fs::exists(root / "out.json"));
  EXPECT_EQ(limited.lines[3], R"({"ok": []})");  // the answers go to a limited file too
  EXPECT_TRUE(fs::is_empty(data / "backups"));

  // Ids w_2000 onwards were never stored, so importing 10 of them raises the count from 2000 to
  // exactly 2010.
  Outcome after = run({R"({"cmd":"list_words"})", import_line(2000, 10), R"({"cmd":"list_words"})"});
  ASSERT_EQ(after.lines.size(), 3u) << after.stderr_text;
  EXPECT_EQ(Json::parse(after.lines[0])["ok"].size(), 2000u);
  EXPECT_EQ(Json::parse(after.lines[2])["ok"].size(), 2010u);
}

// The save dialog's stand-in: the typed path (".json" added as the real
// dialog adds it), or a cancel.
TEST_F(Runner, TheSaveDialogAnswersAsTold) {
  const std::string exported =
      R"({"cmd":"export_json_file","args":{"defaultName":"quillpad-2026-03-07.json","content":"[1]"}})";
  // A typed path with no extension gets ".json" added.
  Outcome typed = run({exported}, "", " --save-dialog-answer '" + (root / "words").string() + "'");
  ASSERT_EQ(typed.lines.size(), 1u) << typed.stderr_text;
  EXPECT_EQ(typed.lines[0], R"({"ok": ")" + (root / "words.json").string() + R"("})");
  EXPECT_EQ(read_file(root / "words.json"), "[1]");

  Outcome cancelled = run({exported}, "", " --save-dialog-answer cancel");
  ASSERT_EQ(cancelled.lines.size(), 1u) << cancelled.stderr_text;
  // A cancelled dialog is not an error: the call answers null and nothing is written.
  EXPECT_EQ(cancelled.lines[0], R"({"ok": null})");
  EXPECT_EQ(run({exported}).lines, cancelled.lines);  // no option: no dialog can be shown
}

TEST_F(Runner, WithoutADataFolderExplainsItsUse) {
  // With no arguments the runner prints its usage to standard error, which is discarded here, and
  // exits with status 2.
  int status = std::system((std::string(QUILLPAD_CMD_PATH) + " 2>/dev/null </dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
