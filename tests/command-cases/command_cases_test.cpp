// Runs every case of the command table (the JSON files beside this file)
// through the real dispatch: one `quillpad-cmd` process on a fresh data
// folder per case, one test per case, named family.case.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kSide = "native";

// Reads the whole file as raw bytes. A file that cannot be opened yields empty text, so an
// expected empty file in a case's "files" also matches a file that is absent.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- the table's vocabulary ----

/// Record templates: {"$word": {...}} is the word template with the given
/// fields put over it; likewise "$group" and "$log".
class Templates {
 public:
  // Keys of `records` are template names without the leading '$', so "$word" looks up "word".
  explicit Templates(const Json& records) : records_(records) {}

  // Recurses through arrays and objects. A one-key object {"$name": fields} whose name is in the
  // records becomes a copy of that record with each given field, itself expanded, written over it.
  // For example, with record word = {"text":"","id":1}, {"$word":{"text":"hi"}} gives
  // {"text":"hi","id":1}. The record's own fields are not expanded.
  Json expand(const Json& value) const {
    if (value.is_array()) {
      Json out = Json::array();
      for (const Json& item : value) out.push_back(expand(item));
      return out;
    }
    if (!value.is_object()) return value;
    // A one-key object with an unknown "$name", or a key that is just "$", falls through and is
    // copied with its values expanded. So {"$type":…} and {"$match":…} pass through unless the
    // records define "type" or "match".
    if (value.size() == 1) {
      const std::string& key = value.begin().key();
      if (key.size() > 1 && key[0] == '$' && records_.contains(key.substr(1))) {
        // Copies the record, so filling in fields never changes the shared template for later
        // uses.
        Json record = records_[key.substr(1)];
        for (const auto& [field, given] : value.begin().value().items()) {
          record[field] = expand(given);
        }
        return record;
      }
    }
    Json out = Json::object();
    for (const auto& [field, given] : value.items()) out[field] = expand(given);
    return out;
  }

 private:
  Json records_;
};

// These names are what a "$type" matcher is compared with. Integers and floats are both "number",
// and every remaining kind reports "object".
std::string type_name(const Json& value) {
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_boolean()) return "boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "array";
  return "object";
}

/// Where `actual` departs from `expected`, or nothing when it matches.
/// {"$type": T} matches any value of JSON type T; {"$match": R} any text in
/// which the regular expression R is found. Numbers compare by value.
std::optional<std::string> departure(const Json& expected, const Json& actual,
                                    const std::string& path) {
  // Only the first departure is reported, found depth first; `path` grows like
  // answer.items[0].text.
  auto differs = [&] {
    return path + ": expected " + expected.dump() + ", got " + actual.dump();
  };
  // Checked before the general object comparison, so an expected object whose only key is "$type"
  // is always a matcher and never compared literally.
  if (expected.is_object() && expected.size() == 1 && expected.contains("$type")) {
    if (type_name(actual) == expected["$type"].get<std::string>()) return std::nullopt;
    return differs();
  }
  if (expected.is_object() && expected.size() == 1 && expected.contains("$match")) {
    // Finds the pattern anywhere in the text rather than matching the whole text. The pattern is
    // compiled on every call, and a non-string actual always departs.
    if (actual.is_string() &&
        std::regex_search(actual.get<std::string>(),
                          std::regex(expected["$match"].get<std::string>()))) {
      return std::nullopt;
    }
    return differs();
  }
  // Both sides are compared as doubles, so 1 and 1.0 match; a number against a non-number falls
  // through to the final equality and departs.
  if (expected.is_number() && actual.is_number()) {
    if (expected.get<double>() == actual.get<double>()) return std::nullopt;
    return differs();
  }
  if (expected.is_array() && actual.is_array()) {
    // A length mismatch is reported before any item is compared.
    if (expected.size() != actual.size()) {
      return path + ": expected " + std::to_string(expected.size()) + " items, got " +
             std::to_string(actual.size()) + ": " + actual.dump();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (auto found = departure(expected[i], actual[i], path + "[" + std::to_string(i) + "]")) {
        return found;
      }
    }
    return std::nullopt;
  }
  if (expected.is_object() && actual.is_object()) {
    // Objects must have exactly the same keys. Missing keys are found first, in expected's order,
    // then keys the answer has but the expectation lacks.
    for (const auto& [key, value] : expected.items()) {
      if (!actual.contains(key)) return path + "." + key + ": missing in " + actual.dump();
      if (auto found = departure(value, actual[key], path + "." + key)) return found;
    }
    for (const auto& [key, value] : actual.items()) {
      if (!expected.contains(key)) return path + "." + key + ": not expected, got " + value.dump();
    }
    return std::nullopt;
  }
  // Handles scalars and mismatched kinds, such as an array against an object.
  if (expected == actual) return std::nullopt;
  return differs();
}

/// This side's expectation: the shared one, or the side's own where the
/// case splits it (a split must give its reason).
Json side_expectation(const Json& expect) {
  // An expectation counts as split only when it has a "native" or "web" key; otherwise the whole
  // object, unchanged, is the expectation.
  if (!expect.contains("native") && !expect.contains("web")) return expect;
  EXPECT_TRUE(expect.contains("why") && expect["why"].is_string() &&
              !expect["why"].get<std::string>().empty())
      << "a split expectation needs its reason in \"why\": " << expect.dump();
  EXPECT_TRUE(expect.contains(kSide)) << "no " << kSide << " expectation: " << expect.dump();
  // When this side's key is missing, the expectation is null, which adds a departure to the
  // failure already recorded.
  return expect.value(kSide, Json());
}

// ---- running one case ----

struct Step {
  std::string cmd;
  Json args;
  // A setup step passes when its answer has an "ok" key, whatever that key holds.
  std::optional<Json> expect;  // none: a setup call, which must succeed
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillpad-case-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory, giving each run its own
    // folder.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // Errors are swallowed so that the destructor cannot throw during test teardown.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One instance per registered case. `templates_` points at the static Templates in main, which
// outlives every test.
class CaseTest : public ::testing::Test {
 public:
  CaseTest(Json the_case, const Templates* templates)
      : case_(std::move(the_case)), templates_(templates) {}

  void TestBody() override {
    // The probe runs the command once, with empty args, in its own folder. The skip stands only
    // while the answer is exactly the not-found error; any other answer fails the test.
    if (case_.contains("skip") && case_["skip"].contains(kSide)) {
      // A native skip stands only for a command not built yet: once the
      // command answers, the case must run.
      std::string cmd = case_.at("cmd").get<std::string>();
      TempFolder folder;
      std::vector<std::string> lines = run({Step{cmd, Json::object(), std::nullopt}}, folder);
      ASSERT_EQ(lines.size(), 1u);
      const Json not_found = {{"err", "Command " + cmd + " not found"}};
      // An answer that is not valid JSON parses to a discarded value, which never equals
      // not_found, so it also fails.
      ASSERT_EQ(Json::parse(lines[0], nullptr, false), not_found)
          << cmd << " answers natively now: drop the native skip of this case";
      GTEST_SKIP() << case_["skip"][kSide].get<std::string>();
    }
    // Setup calls, the case's own call and then its "then" calls run in this order in a single
    // process, so state left by earlier calls is visible to later ones.
    std::vector<Step> steps;
    for (const Json& call : case_.value("setup", Json::array())) {
      steps.push_back({call.at("cmd").get<std::string>(), templates_->expand(call.value("args", Json::object())),
                       std::nullopt});
    }
    steps.push_back({case_.at("cmd").get<std::string>(), templates_->expand(case_.value("args", Json::object())),
                     templates_->expand(side_expectation(case_.at("expect")))});
    for (const Json& call : case_.value("then", Json::array())) {
      steps.push_back({call.at("cmd").get<std::string>(), templates_->expand(call.value("args", Json::object())),
                       templates_->expand(side_expectation(call.at("expect")))});
    }

    TempFolder folder;
    std::vector<std::string> lines = run(steps, folder);
    // A crash or a missing answer leaves fewer lines, and the test stops here before comparing any
    // answer.
    ASSERT_EQ(lines.size(), steps.size()) << "one answer per call expected";

    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      Json answer = Json::parse(lines[i], nullptr, /*allow_exceptions=*/false);
      ASSERT_FALSE(answer.is_discarded()) << step.cmd << " answered no JSON: " << lines[i];
      std::string where = "call " + std::to_string(i + 1) + " (" + step.cmd + ")";
      if (!step.expect) {
        ASSERT_TRUE(answer.contains("ok")) << "setup " << where << " failed: " << lines[i];
        continue;
      }
      auto found = departure(*step.expect, answer, "answer");
      // EXPECT rather than ASSERT, so every call's departure is reported, not just the first.
      EXPECT_FALSE(found) << where << ": " << found.value_or("");
    }
    // The files the calls left in the case's folder: their whole text, or
    // null for none.
    const Json files = case_.value("files", Json::object());
    // Names are relative to the case's temp folder, which also holds data/, in.jsonl, out.jsonl
    // and err.txt.
    for (const auto& [name, content] : files.items()) {
      fs::path path = folder.path() / name;
      if (content.is_null()) {
        EXPECT_FALSE(fs::exists(path)) << name << " should not exist";
      } else {
        EXPECT_EQ(read_text(path), content.get<std::string>()) << name;
      }
    }
  }

 private:
  /// Feeds the calls to one quillpad-cmd process on a fresh data folder in
  /// `folder` and answers its output lines. The case's "saveDialog" is what
  /// the runner's save dialog answers: a path in `folder`, or "cancel".
  std::vector<std::string> run(const std::vector<Step>& steps, const TempFolder& folder) {
    // "cancel" is passed through unchanged; any other answer is made into a path inside this
    // case's folder.
    std::string dialog;
    if (case_.contains("saveDialog")) {
      std::string answer = case_["saveDialog"].get<std::string>();
      dialog = " --save-dialog-answer '" +
               (answer == "cancel" ? answer : (folder.path() / answer).string()) + "'";
    }
    std::string input;
    for (const Step& step : steps) {
      // Each step becomes one JSON line of the form {"cmd": …, "args": …}.
      input += Json{{"cmd", step.cmd}, {"args", step.args}}.dump() + "\n";
    }
    // The temporary stream is flushed and closed at the end of this statement, before the process
    // reads the file.
    std::ofstream(folder.path() / "in.jsonl", std::ios::binary) << input;
    // The process reads in.jsonl on stdin, and its stdout and stderr go to files. Every path is
    // wrapped in single quotes for the shell.
    std::string command = std::string("'") + QUILLPAD_CMD_PATH + "' --data-dir '" +
                          (folder.path() / "data").string() + "'" + dialog + " < '" +
                          (folder.path() / "in.jsonl").string() + "' > '" +
                          (folder.path() / "out.jsonl").string() + "' 2> '" +
                          (folder.path() / "err.txt").string() + "'";
    int status = std::system(command.c_str());
    std::string errors = read_text(folder.path() / "err.txt");
    // A non-zero exit or a signal is recorded as a failure, but the lines written so far are still
    // returned for checking.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "quillpad-cmd ended with status " << status << ": " << errors;
    EXPECT_TRUE(errors.empty()) << "quillpad-cmd wrote to stderr: " << errors;
    std::vector<std::string> lines;
    std::istringstream out(read_text(folder.path() / "out.jsonl"));
    // Splits on newlines; a final newline adds no empty line.
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
  }

  Json case_;
  const Templates* templates_;
};

// ---- the table ----

struct Table {
  // The parsed contents of records.json, the source of the "$name" templates.
  Json records;
  std::vector<std::pair<std::string, Json>> families;  // family name, its cases
};

// Every .json file in the folder except records.json is one family. Files are sorted by path so
// tests register in a stable order. Parse errors and a missing "family" or "cases" throw to the
// caller.
Table load_table(const fs::path& folder) {
  Table table;
  table.records = Json::parse(read_text(folder / "records.json"));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".json" && entry.path().filename() != "records.json") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    Json family = Json::parse(read_text(file));
    table.families.emplace_back(family.at("family").get<std::string>(), family.at("cases"));
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Static because the factories run later, inside RUN_ALL_TESTS. If loading throws, the table
  // stays empty.
  static Table table;
  std::string load_error;
  try {
    table = load_table(COMMAND_CASES_DIR);
  } catch (const std::exception& failure) {
    load_error = failure.what();
  }
  static const Templates templates(table.records);
  // Allows only lowercase letters, digits and underscores; a missing name is empty and fails this
  // rule.
  static const std::regex name_rule("[a-z0-9_]+");
  std::set<std::string> names;
  for (const auto& [family, cases] : table.families) {
    for (const Json& the_case : cases) {
      std::string name = the_case.value("name", "");
      // Uniqueness is checked on family.case, so two families may reuse a case name.
      if (!std::regex_match(name, name_rule) || !names.insert(family + "." + name).second) {
        load_error += "case name missing, malformed or repeated: " + family + "." + name + "\n";
        continue;
      }
      ::testing::RegisterTest(family.c_str(), name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [the_case]() -> ::testing::Test* {
                                return new CaseTest(the_case, &templates);
                              });
    }
  }
  // Load and naming errors are gathered into a single failing table.loads test, while every
  // well-formed case still runs.
  if (!load_error.empty()) {
    ::testing::RegisterTest("table", "loads", nullptr, nullptr, __FILE__, __LINE__,
                            [load_error]() -> ::testing::Test* {
                              struct Failed : ::testing::Test {
                                explicit Failed(std::string text) : text_(std::move(text)) {}
                                void TestBody() override { FAIL() << text_; }
                                std::string text_;
                              };
                              return new Failed(load_error);
                            });
  }
  return RUN_ALL_TESTS();
}
