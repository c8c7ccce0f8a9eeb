/*
 * Tests the record codecs and the column parsers of the store. Writers append compact JSON with
 * keys in a fixed order, which the tests compare byte for byte and parse back with Json. Readers
 * fill an output record and return std::nullopt on success or the error text otherwise. The word
 * state column parser differs: it never fails, and it either repairs values into range or falls
 * back to WordState::fresh at the given time.
 */
#include "store/records.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace quillpad::store {
namespace {

using testing::sample_word;

// Goes through text so that tests can edit a written word as a Json object before reading it back.
Json word_json(const Word& word) {
  std::string text;
  append_word(text, word);
  return Json::parse(text);
}

// Empty optionals are written as null rather than left out, and every double keeps a fraction
// (weight 3.0, intervalDays 0.0). The nested dictationState puts lastReviewedAt before lastResult,
// the reverse of the top level.
TEST(WordJson, WritesAllKeysInRecordOrderWithNullsAndReals) {
  Word w = sample_word("w_1", "apple");
  w.meanings = {"n. 苹果", "say \"hi\""};
  w.dictation_state.last_result = "wrong";
  std::string text;
  append_word(text, w);
  EXPECT_EQ(
      text,
      R"({"id":"w_1","word":"apple","normalizedWord":"apple","meanings":["n. 苹果","say \"hi\""],)"
      R"("acceptedAnswers":[],"phonetic":null,"exampleSentence":null,"notes":null,)"
      R"("category":"noun","tags":[],"difficulty":1,"weight":3.0,"stabilityDays":0.25,)"
      R"("intervalDays":0.0,"easeFactor":2.5,"repetitions":0,"consecutiveCorrect":0,)"
      R"("attemptCount":0,"correctCount":0,"wrongCount":0,"hintCount":0,"lastResult":null,)"
      R"("lastReviewedAt":null,"nextReviewAt":5000,"createdAt":1000,"updatedAt":1000,)"
      R"("enabled":true,"studyEnabled":true,"groupId":null,"mark":"none",)"
      R"("dictationEnabled":true,"dictationState":{"weight":3.0,"stabilityDays":0.25,)"
      R"("intervalDays":0.0,"easeFactor":2.5,"repetitions":0,"consecutiveCorrect":0,)"
      R"("attemptCount":0,"correctCount":0,"wrongCount":0,"hintCount":0,"lastReviewedAt":null,)"
      R"("lastResult":"wrong","nextReviewAt":5000}})");
}

// Weight 0.1 checks that reals are written with enough digits to read back equal.
TEST(WordJson, ReadsBackWhatItWrites) {
  Word w = sample_word("w_1", "apple");
  w.phonetic = "/ˈæp.əl/";
  w.last_reviewed_at = 42;
  w.group_id = "g_1";
  w.weight = 0.1;
  Word back;
  ASSERT_EQ(deserialize_word(word_json(w), back), std::nullopt);
  EXPECT_EQ(back, w);
}

// The values are pushed in the order items() yields them, and the reader takes them by position.
TEST(WordJson, ReadsTheArrayForm) {
  Word w = sample_word("w_1", "apple");
  Json object = word_json(w);
  Json array = Json::array();
  for (auto& [key, value] : object.items()) array.push_back(value);
  Word back;
  ASSERT_EQ(deserialize_word(array, back), std::nullopt);
  EXPECT_EQ(back, w);

  // Dropping one value leaves 31, and the message names both counts.
  array.erase(array.size() - 1);
  EXPECT_EQ(deserialize_word(array, back), "invalid length 31, expected 32 values");
}

// Each case starts from a fresh valid word and changes one key. A discarded value means the key is
// removed; any other value overwrites it. An integer is accepted where a real belongs but never
// the reverse, even for a whole real such as 3.0 or 3e0. Unknown keys, out-of-range numbers and an
// unknown mark all read without error.
TEST(WordJson, StrictReadingRules) {
  struct Case {
    const char* what;
    const char* key;
    Json value;  // discarded: remove the key
    std::optional<std::string> error;
  };
  // No case value is ever discarded, so is_discarded() picks out the removals alone.
  const Json remove = Json(Json::value_t::discarded);
  const Case cases[] = {
      // Accepted.
      {"extra key", "colour", "red", std::nullopt},
      {"integer given for a real", "weight", 3, std::nullopt},
      {"nullable text absent", "phonetic", remove, std::nullopt},
      {"nullable text null", "notes", nullptr, std::nullopt},
      {"nullable integer absent", "lastReviewedAt", remove, std::nullopt},
      {"nothing clamped", "weight", 100.5, std::nullopt},
      {"mark outside the four", "mark", "shiny", std::nullopt},
      // Rejected.
      {"boolean as number", "enabled", 1,
       "invalid type: integer `1`, expected a boolean"},
      {"integer with fraction", "difficulty", 2.5,
       "invalid type: floating point `2.5`, expected an integer"},
      {"integer written 3.0", "difficulty", Json::parse("3.0"),
       "invalid type: floating point `3.0`, expected an integer"},
      {"integer written 3e0", "difficulty", Json::parse("3e0"),
       "invalid type: floating point `3.0`, expected an integer"},
      {"integer past i64", "createdAt", Json::parse("9223372036854775808"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"required text absent", "category", remove, "missing field `category`"},
      {"required text null", "category", nullptr,
       "invalid type: null, expected a string"},
      {"list with a number", "tags", Json::array({"a", 1}),
       "invalid type: integer `1`, expected a string"},
      {"list as text", "meanings", "苹果",
       "invalid type: string \"苹果\", expected a sequence of strings"},
      {"state missing a key", "dictationState", Json::object({{"weight", 3}}),
       "missing field `stabilityDays`"},
  };
  for (const Case& c : cases) {
    Json value = word_json(sample_word("w_1", "apple"));
    if (c.value.is_discarded()) {
      value.erase(c.key);
    } else {
      value[c.key] = c.value;
    }
    Word out;
    EXPECT_EQ(deserialize_word(value, out), c.error) << c.what;
  }
  // A bare string is neither object nor array, so the whole record is refused.
  Word out;
  EXPECT_EQ(deserialize_word("w_1", out),
            "invalid type: string \"w_1\", expected a Word record (an object or an array)");
}

// All six nullable keys are removed from a word that had values in three of them. Reading must
// then set those fields to empty rather than leave what the output record held.
TEST(WordJson, AbsentNullableFieldsReadAsNull) {
  Word w = sample_word("w_1", "apple");
  w.phonetic = "p";
  w.group_id = "g";
  w.last_result = "wrong";
  Json value = word_json(w);
  for (const char* key :
       {"phonetic", "exampleSentence", "notes", "lastResult", "lastReviewedAt", "groupId"}) {
    value.erase(key);
  }
  Word out = w;  // stale values must not survive
  ASSERT_EQ(deserialize_word(value, out), std::nullopt);
  EXPECT_EQ(out.phonetic, std::nullopt);
  EXPECT_EQ(out.group_id, std::nullopt);
  EXPECT_EQ(out.last_result, std::nullopt);
}

// Both records are written in declaration order, with reals given a fraction (3 becomes 3.0, 0
// becomes 0.0), and read back equal.
TEST(OtherRecords, GroupAndReviewLogRoundTrip) {
  WordGroup g{"g_1", "动物", false, 1, 2};
  std::string text;
  append_word_group(text, g);
  EXPECT_EQ(text, R"({"id":"g_1","name":"动物","enabled":false,"createdAt":1,"updatedAt":2})");
  WordGroup g_back;
  ASSERT_EQ(deserialize_word_group(Json::parse(text), g_back), std::nullopt);
  EXPECT_EQ(g_back, g);

  ReviewLog log{"log_1", "w_1", "correct", true, "apple", "apple", 3, 2.5, 0, 1, 99};
  text.clear();
  append_review_log(text, log);
  EXPECT_EQ(text,
            R"({"id":"log_1","wordId":"w_1","result":"correct","hintUsed":true,)"
            R"("answerText":"apple","expectedAnswer":"apple","weightBefore":3.0,)"
            R"("weightAfter":2.5,"intervalBefore":0.0,"intervalAfter":1.0,"reviewedAt":99})");
  ReviewLog log_back;
  ASSERT_EQ(deserialize_review_log(Json::parse(text), log_back), std::nullopt);
  EXPECT_EQ(log_back, log);
}

TEST(StringListColumn, AcceptsOnlyOneArrayOfTexts) {
  std::vector<std::string> out;
  EXPECT_TRUE(parse_string_list_column(" [\"a\", \"\\u4e2d\"]\n", out));
  EXPECT_EQ(out, (std::vector<std::string>{"a", "中"}));
  EXPECT_TRUE(parse_string_list_column("[]", out));
  EXPECT_TRUE(out.empty());
  for (const char* bad : {"apple", "", "[1]", "[\"a\"] x", "{\"a\":1}", "[[\"a\"]]", "[\"a\"",
                          "[\"\xff\"]", "null"}) {
    EXPECT_FALSE(parse_string_list_column(bad, out)) << bad;
  }
  // The quote inside an item is escaped on writing.
  EXPECT_EQ(string_list_to_json({}), "[]");
  EXPECT_EQ(string_list_to_json({"a", "中\""}), R"(["a","中\""])");
}

// A full stored state whose fields can be overridden one by one.
std::string state_text(const std::string& overrides_json) {
  // update() replaces top-level keys, so each override swaps one whole value. fresh(7000) gives
  // nextReviewAt 7000, which later cases see when it is not overridden.
  Json state = Json::parse(word_state_to_json(WordState::fresh(7000)));
  state.update(Json::parse(overrides_json));
  return state.dump();
}

// Every input here is unreadable as a complete state, and each one yields exactly
// WordState::fresh(F) instead of an error. The inputs include a NULL column, blank text, duplicate
// keys, a real for an integer, trailing text, a missing key and a short array.
TEST(DictationStateRepair, FallsBackToTheFreshState) {
  const int64_t F = 123456;
  const WordState fresh = WordState::fresh(F);
  const std::optional<std::string> cases[] = {
      std::nullopt,  // NULL column
      "",
      " \u3000\n",
      "{}",
      "not json",
      R"({"weight":3.0,"weight":4.0})",  // a key given twice
      state_text(R"({"repetitions":2.0})"),  // a real where an integer belongs
      state_text("{}") + " x",               // trailing text
      [] {
        Json s = Json::parse(word_state_to_json(WordState::fresh(1)));
        s.erase("hintCount");
        return s.dump();
      }(),
      "[3.0, 0.25]",  // array too short
  };
  for (const auto& text : cases) {
    // A NULL column is passed as an empty optional, kept distinct from an empty string.
    auto view = text ? std::optional<std::string_view>(*text) : std::nullopt;
    EXPECT_EQ(parse_word_state_column(view, F), fresh) << text.value_or("NULL");
  }
}

// Out-of-range values are pulled to the nearest bound: weight 100 becomes 8.0 and 0.1 becomes
// 0.25, easeFactor 0.5 becomes 1.3 and 9 becomes 2.8, and stabilityDays 0.01 becomes 0.05.
// Negative counts and intervals become 0. A nextReviewAt of 0 takes the fallback F, and lastResult
// matches case-sensitively, so "CORRECT" becomes null.
TEST(DictationStateRepair, RepairsValuesIntoRange) {
  const int64_t F = 123456;
  auto read = [&](const std::string& text) { return parse_word_state_column(text, F); };

  WordState s = read(state_text(R"({"weight":100,"easeFactor":0.5,"stabilityDays":0.01,)"
                                R"("intervalDays":-1,"repetitions":-3,"hintCount":-1,)"
                                R"("nextReviewAt":0,"lastReviewedAt":-5,"lastResult":"CORRECT"})"));
  EXPECT_EQ(s.weight, 8.0);
  EXPECT_EQ(s.ease_factor, 1.3);
  EXPECT_EQ(s.stability_days, 0.05);
  EXPECT_EQ(s.interval_days, 0.0);
  EXPECT_EQ(s.repetitions, 0);
  EXPECT_EQ(s.hint_count, 0);
  EXPECT_EQ(s.next_review_at, F);
  EXPECT_EQ(s.last_reviewed_at, -5);  // unchanged
  EXPECT_EQ(s.last_result, std::nullopt);

  s = read(state_text(R"({"weight":0.1,"easeFactor":9,"lastResult":"correct_with_hint",)"
                      R"("nextReviewAt":77})"));
  EXPECT_EQ(s.weight, 0.25);
  EXPECT_EQ(s.ease_factor, 2.8);
  EXPECT_EQ(s.last_result, "correct_with_hint");
  EXPECT_EQ(s.next_review_at, 77);

  // Without the two nullable keys, with an unknown key of any shape, as an
  // array of 13 values.
  Json no_nullables = Json::parse(state_text(R"({"lastResult":"wrong","lastReviewedAt":9})"));
  no_nullables.erase("lastResult");
  no_nullables.erase("lastReviewedAt");
  no_nullables["extra"] = Json::parse(R"({"weight":[1,{"x":null}]})");
  s = read(no_nullables.dump());
  EXPECT_EQ(s.last_result, std::nullopt);
  EXPECT_EQ(s.last_reviewed_at, std::nullopt);
  // No override was given, so the 7000 from state_text's fresh state remains.
  EXPECT_EQ(s.next_review_at, 7000);

  // The positions follow the written key order: weight, stabilityDays, intervalDays, easeFactor,
  // repetitions, consecutiveCorrect, attemptCount, correctCount, wrongCount, hintCount,
  // lastReviewedAt, lastResult, nextReviewAt. So 4 is repetitions and 88 is nextReviewAt.
  s = read(R"([2.0, 1, 3, 2.0, 4, 3, 9, 7, 2, 1, null, "wrong", 88])");
  EXPECT_EQ(s.weight, 2.0);
  EXPECT_EQ(s.repetitions, 4);
  EXPECT_EQ(s.last_result, "wrong");
  EXPECT_EQ(s.next_review_at, 88);
}

}  // namespace
}  // namespace quillpad::store
