// The records that cross the command bridge and live in the database:
// Word, WordState, WordGroup, ReviewLog. Their JSON form (read strictly,
// written in record order) and the parsers of the JSON-holding columns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillpad::store {

using Json = nlohmann::ordered_json;

struct WordState {
  double weight = 3.0;
  double stability_days = 0.25;
  double interval_days = 0.0;
  double ease_factor = 2.5;
  int64_t repetitions = 0;
  int64_t consecutive_correct = 0;
  int64_t attempt_count = 0;
  int64_t correct_count = 0;
  int64_t wrong_count = 0;
  int64_t hint_count = 0;
  std::optional<int64_t> last_reviewed_at;
  std::optional<std::string> last_result;
  int64_t next_review_at = 0;

  static WordState fresh(int64_t next_review_at) {
    WordState state;
    state.next_review_at = next_review_at;
    return state;
  }
  bool operator==(const WordState&) const = default;
};

struct Word {
  std::string id;
  std::string word;
  std::string normalized_word;
  std::vector<std::string> meanings;
  std::vector<std::string> accepted_answers;
  std::optional<std::string> phonetic;
  std::optional<std::string> example_sentence;
  std::optional<std::string> notes;
  std::string category;
  std::vector<std::string> tags;
  int64_t difficulty = 1;
  double weight = 3.0;
  double stability_days = 0.25;
  double interval_days = 0.0;
  double ease_factor = 2.5;
  int64_t repetitions = 0;
  int64_t consecutive_correct = 0;
  int64_t attempt_count = 0;
  int64_t correct_count = 0;
  int64_t wrong_count = 0;
  int64_t hint_count = 0;
  std::optional<std::string> last_result;
  std::optional<int64_t> last_reviewed_at;
  int64_t next_review_at = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  bool enabled = true;
  bool study_enabled = true;
  std::optional<std::string> group_id;
  std::string mark = "none";
  bool dictation_enabled = true;
  WordState dictation_state;

  bool operator==(const Word&) const = default;
};

struct WordGroup {
  std::string id;
  std::string name;
  bool enabled = true;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  bool operator==(const WordGroup&) const = default;
};

struct ReviewLog {
  std::string id;
  std::string word_id;
  std::string result;
  bool hint_used = false;
  std::string answer_text;
  std::string expected_answer;
  double weight_before = 0;
  double weight_after = 0;
  double interval_before = 0;
  double interval_after = 0;
  int64_t reviewed_at = 0;

  bool operator==(const ReviewLog&) const = default;
};

// Reading a record from a JSON value (an object, or an array of all values
// in record order). Answers the reason of the first failure, or nothing.
std::optional<std::string> deserialize_word(const Json& value, Word& out);
std::optional<std::string> deserialize_word_state(const Json& value, WordState& out);
std::optional<std::string> deserialize_word_group(const Json& value, WordGroup& out);
std::optional<std::string> deserialize_review_log(const Json& value, ReviewLog& out);

// Writing a record as compact JSON, keys in record order, nulls present.
void append_word(std::string& out, const Word& word);
void append_word_state(std::string& out, const WordState& state);
void append_word_group(std::string& out, const WordGroup& group);
void append_review_log(std::string& out, const ReviewLog& log);

// The written form of a record, field by field in record order, for writers
// that take the values from elsewhere than the record (a database row): the
// text before each value ({"id": then ,"wordId": and so on) and the kind of
// value it is written from. The record's text ends with '}' after the last
// value.
enum class ValueKind { text, integer, real, boolean };
struct FieldForm {
  std::string_view prefix;
  ValueKind kind;
};
std::span<const FieldForm> review_log_form();

// Column forms.
std::string string_list_to_json(const std::vector<std::string>& list);
std::string word_state_to_json(const WordState& state);
// Fills `out` from a stored JSON array of texts; false when the text is not
// exactly one such array (JSON white space around it allowed).
bool parse_string_list_column(std::string_view text, std::vector<std::string>& out);
// Reads a stored dictation state; never fails: every defect ends in the
// fresh state or a repaired value. `text` is nullopt for NULL.
WordState parse_word_state_column(std::optional<std::string_view> text, int64_t fallback_time);

}  // namespace quillpad::store
