/*
 * Converts word, word-state, group and review-log records to and from JSON, driven by one field
 * table per record. Each table row pairs a key with a member pointer held in a variant, and
 * std::visit on that variant picks the reader, writer or form for the member's type. Argument
 * values arrive as parsed Json trees and go through read_record. Stored word-state column text is
 * read by a scanner that builds no tree, then forced into range by parse_word_state_column.
 */
#include "store/records.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "contract/json_scan.h"
#include "contract/json_text.h"
#include "contract/json_value.h"

namespace quillpad::store {

namespace {

// ---------------------------------------------------------------------------
// Field tables: one row per field in record order. They drive reading (both
// from argument values and from stored column text) and writing, so the key
// names and their order live in one place.

template <class R>
using Member = std::variant<std::string R::*, std::optional<std::string> R::*, int64_t R::*,
                            std::optional<int64_t> R::*, double R::*, bool R::*,
                            std::vector<std::string> R::*, WordState R::*>;

// One record key and the member it fills. The variant's alternatives are the only member types the
// readers and writers handle.
template <class R>
struct Field {
  std::string_view key;
  Member<R> member;
};

// Order is the array form's positional order, the order of written keys, and the order
// read_stored_state tries first.
const std::array<Field<WordState>, 13> kWordStateFields{{
    {"weight", &WordState::weight},
    {"stabilityDays", &WordState::stability_days},
    {"intervalDays", &WordState::interval_days},
    {"easeFactor", &WordState::ease_factor},
    {"repetitions", &WordState::repetitions},
    {"consecutiveCorrect", &WordState::consecutive_correct},
    {"attemptCount", &WordState::attempt_count},
    {"correctCount", &WordState::correct_count},
    {"wrongCount", &WordState::wrong_count},
    {"hintCount", &WordState::hint_count},
    {"lastReviewedAt", &WordState::last_reviewed_at},
    {"lastResult", &WordState::last_result},
    {"nextReviewAt", &WordState::next_review_at},
}};

// Order is the array form's and the written keys' order. It differs from WORD_COLUMNS, which has
// group_id before study_enabled, so a table index is not a column index.
const std::array<Field<Word>, 32> kWordFields{{
    {"id", &Word::id},
    {"word", &Word::word},
    {"normalizedWord", &Word::normalized_word},
    {"meanings", &Word::meanings},
    {"acceptedAnswers", &Word::accepted_answers},
    {"phonetic", &Word::phonetic},
    {"exampleSentence", &Word::example_sentence},
    {"notes", &Word::notes},
    {"category", &Word::category},
    {"tags", &Word::tags},
    {"difficulty", &Word::difficulty},
    {"weight", &Word::weight},
    {"stabilityDays", &Word::stability_days},
    {"intervalDays", &Word::interval_days},
    {"easeFactor", &Word::ease_factor},
    {"repetitions", &Word::repetitions},
    {"consecutiveCorrect", &Word::consecutive_correct},
    {"attemptCount", &Word::attempt_count},
    {"correctCount", &Word::correct_count},
    {"wrongCount", &Word::wrong_count},
    {"hintCount", &Word::hint_count},
    {"lastResult", &Word::last_result},
    {"lastReviewedAt", &Word::last_reviewed_at},
    {"nextReviewAt", &Word::next_review_at},
    {"createdAt", &Word::created_at},
    {"updatedAt", &Word::updated_at},
    {"enabled", &Word::enabled},
    {"studyEnabled", &Word::study_enabled},
    {"groupId", &Word::group_id},
    {"mark", &Word::mark},
    {"dictationEnabled", &Word::dictation_enabled},
    {"dictationState", &Word::dictation_state},
}};

const std::array<Field<WordGroup>, 5> kWordGroupFields{{
    {"id", &WordGroup::id},
    {"name", &WordGroup::name},
    {"enabled", &WordGroup::enabled},
    {"createdAt", &WordGroup::created_at},
    {"updatedAt", &WordGroup::updated_at},
}};

const std::array<Field<ReviewLog>, 11> kReviewLogFields{{
    {"id", &ReviewLog::id},
    {"wordId", &ReviewLog::word_id},
    {"result", &ReviewLog::result},
    {"hintUsed", &ReviewLog::hint_used},
    {"answerText", &ReviewLog::answer_text},
    {"expectedAnswer", &ReviewLog::expected_answer},
    {"weightBefore", &ReviewLog::weight_before},
    {"weightAfter", &ReviewLog::weight_after},
    {"intervalBefore", &ReviewLog::interval_before},
    {"intervalAfter", &ReviewLog::interval_after},
    {"reviewedAt", &ReviewLog::reviewed_at},
}};

// Yields T from a member pointer type T R::*, so visitors can branch on the member's type.
template <class T>
struct MemberType;
template <class R, class T>
struct MemberType<T R::*> {
  using type = T;
};

// Only optional fields may be left out of an object; the readers reset the ones that are left out.
template <class R>
bool is_nullable(const Field<R>& field) {
  return std::visit(
      [](auto member) {
        using T = typename MemberType<decltype(member)>::type;
        return std::is_same_v<T, std::optional<std::string>> ||
               std::is_same_v<T, std::optional<int64_t>>;
      },
      field.member);
}

using Scalar = JsonScalar;

// ---------------------------------------------------------------------------
// Reading from an argument value (a parsed JSON tree).

template <class T>
std::optional<std::string> read_value(const Json& value, T& target) {
  if constexpr (std::is_same_v<T, WordState>) {
    return deserialize_word_state(value, target);
  } else {
    return read_json_value(value, target);
  }
}

// Array form: exactly N values in table order. Object form: keys in any order, unknown keys
// ignored, and a repeated key read again. The first error is returned at once, leaving `out`
// partly filled.
template <class R, size_t N>
std::optional<std::string> read_record(const Json& value, R& out,
                                       const std::array<Field<R>, N>& fields,
                                       std::string_view name) {
  auto read_field = [&](const Json& v, const Field<R>& field) {
    return std::visit([&](auto member) { return read_value(v, out.*member); }, field.member);
  };
  if (value.is_array()) {
    if (value.size() != N) {
      return "invalid length " + std::to_string(value.size()) + ", expected " + std::to_string(N) +
             " values";
    }
    for (size_t i = 0; i < N; ++i) {
      if (auto error = read_field(value[i], fields[i])) return error;
    }
    return std::nullopt;
  }
  if (!value.is_object()) {
    return "invalid type: " + describe_json(value) + ", expected " + std::string(name) +
           " (an object or an array)";
  }
  std::bitset<N> seen;
  for (auto it = value.begin(); it != value.end(); ++it) {
    for (size_t i = 0; i < N; ++i) {
      if (fields[i].key != it.key()) continue;
      if (auto error = read_field(it.value(), fields[i])) return error;
      seen.set(i);
      break;
    }
  }
  for (size_t i = 0; i < N; ++i) {
    if (seen[i]) continue;
    // A required field that is left out gives, for example, "missing field `word`". Optional ones
    // are reset, so no value from an earlier use of `out` survives.
    if (!is_nullable(fields[i])) return "missing field `" + std::string(fields[i].key) + "`";
    std::visit(
        [&](auto member) {
          using T = typename MemberType<decltype(member)>::type;
          if constexpr (std::is_same_v<T, std::optional<std::string>> ||
                        std::is_same_v<T, std::optional<int64_t>>) {
            (out.*member).reset();
          }
        },
        fields[i].member);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Writing.

template <class T>
void append_value(std::string& out, const T& value) {
  // Chosen at compile time by member type: an empty optional writes null, a list writes an array
  // of strings, and a nested WordState writes a full object through append_word_state.
  if constexpr (std::is_same_v<T, std::string>) {
    json_text::append_string(out, value);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (value) {
      json_text::append_string(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (std::is_same_v<T, int64_t>) {
    json_text::append_int(out, value);
  } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
    if (value) {
      json_text::append_int(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (std::is_same_v<T, double>) {
    json_text::append_real(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    json_text::append_bool(out, value);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    out += '[';
    for (size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ',';
      json_text::append_string(out, value[i]);
    }
    out += ']';
  } else if constexpr (std::is_same_v<T, WordState>) {
    append_word_state(out, value);
  }
}

// The text before each value: {"id": then ,"word": and so on. Built once
// per record type (each has one field table).
template <class R, size_t N>
const std::array<std::string, N>& key_prefixes(const std::array<Field<R>, N>& fields) {
  // As a function-local static, it is keyed only by the template arguments, so a second table with
  // the same R and N would get the first table's prefixes. For kWordGroupFields the prefixes are
  // {"id": then ,"name": and so on.
  static const std::array<std::string, N> prefixes = [&] {
    std::array<std::string, N> built;
    for (size_t i = 0; i < N; ++i) {
      built[i] = (i == 0 ? "{\"" : ",\"") + std::string(fields[i].key) + "\":";
    }
    return built;
  }();
  return prefixes;
}

// The form of a record made only of texts, numbers and switches, none of
// them optional.
template <class R, size_t N>
std::array<FieldForm, N> scalar_form(const std::array<Field<R>, N>& fields) {
  // Building the form throws logic_error for any optional, list or nested field.
  const std::array<std::string, N>& prefixes = key_prefixes(fields);
  std::array<FieldForm, N> form;
  for (size_t i = 0; i < N; ++i) {
    form[i].prefix = prefixes[i];
    form[i].kind = std::visit(
        [](auto member) -> ValueKind {
          using T = typename MemberType<decltype(member)>::type;
          if constexpr (std::is_same_v<T, std::string>) {
            return ValueKind::text;
          } else if constexpr (std::is_same_v<T, int64_t>) {
            return ValueKind::integer;
          } else if constexpr (std::is_same_v<T, double>) {
            return ValueKind::real;
          } else if constexpr (std::is_same_v<T, bool>) {
            return ValueKind::boolean;
          } else {
            throw std::logic_error("only texts, numbers and switches have a flat form");
          }
        },
        fields[i].member);
  }
  return form;
}

// The first prefix supplies the opening brace. A group, for example, is written as
// {"id":"g1","name":"Verbs","enabled":true,"createdAt":1,"updatedAt":1}.
template <class R, size_t N>
void append_record(std::string& out, const R& record, const std::array<Field<R>, N>& fields) {
  const std::array<std::string, N>& prefixes = key_prefixes(fields);
  for (size_t i = 0; i < N; ++i) {
    out += prefixes[i];
    std::visit([&](auto member) { append_value(out, record.*member); }, fields[i].member);
  }
  out += '}';
}

// ---------------------------------------------------------------------------
// Reading stored column text. A small strict JSON reader, no tree built:
// this runs for every row that list_words answers.

bool assign_state_field(size_t index, const Scalar& v, WordState& out) {
  // Only scalar members can be set from stored text; a list or nested WordState member fails the
  // read. Success means assign_scalar gave no error.
  return std::visit(
      [&](auto member) {
        using T = typename MemberType<decltype(member)>::type;
        if constexpr (std::is_same_v<T, std::vector<std::string>> ||
                      std::is_same_v<T, WordState>) {
          return false;
        } else {
          return !assign_scalar(v, out.*member).has_value();
        }
      },
      kWordStateFields[index].member);
}

// Reads a stored WordState by the record reading rules; a key given twice is
// an error; unknown keys are skipped whatever they hold.
bool read_stored_state(std::string_view text, WordState& out) {
  JsonScanner in(text);
  std::string buffer;
  Scalar v{Scalar::Kind::null};
  // Array form: exactly 13 scalars in table order, with only white space after the closing
  // bracket.
  if (in.consume('[')) {
    for (size_t i = 0; i < kWordStateFields.size(); ++i) {
      if (i > 0 && !in.consume(',')) return false;
      if (!in.scalar(v, buffer) || !assign_state_field(i, v, out)) return false;
    }
    return in.consume(']') && (in.skip_space(), in.at_end());
  }
  if (!in.consume('{')) return false;
  // unknown_keys holds the names of skipped keys, so a repeat among them is caught by a linear
  // search for each unknown key.
  std::bitset<13> seen;
  std::vector<std::string> unknown_keys;
  std::string key;
  size_t expected = 0;
  if (!in.consume('}')) {
    do {
      if (!in.string(key) || !in.consume(':')) return false;
      // Stored states list their keys in record order: try the next field
      // first, then all of them.
      size_t index = kWordStateFields.size();
      // Example: keys written in table order each match `expected` with one comparison. An
      // out-of-order key falls back to scanning all 13, and an unknown key moves `expected` past
      // the end, so the next key is scanned in full.
      if (expected < index && kWordStateFields[expected].key == key) {
        index = expected;
      } else {
        for (size_t i = 0; i < kWordStateFields.size(); ++i) {
          if (kWordStateFields[i].key == key) index = i;
        }
      }
      expected = index + 1;
      if (index == kWordStateFields.size()) {
        for (const auto& other : unknown_keys) {
          if (other == key) return false;
        }
        unknown_keys.push_back(key);
        if (!in.skip_value()) return false;
        continue;
      }
      // A known key given twice fails the whole state, whereas read_record reads it again.
      if (seen[index]) return false;
      seen.set(index);
      if (!in.scalar(v, buffer) || !assign_state_field(index, v, out)) return false;
    } while (in.consume(','));
    if (!in.consume('}')) return false;
  }
  in.skip_space();
  if (!in.at_end()) return false;
  // Same rule as read_record: a required field that is absent fails the read, and the caller then
  // uses a fresh state; optional ones are reset.
  for (size_t i = 0; i < kWordStateFields.size(); ++i) {
    if (seen[i]) continue;
    if (!is_nullable(kWordStateFields[i])) return false;
    std::visit(
        [&](auto member) {
          using T = typename MemberType<decltype(member)>::type;
          if constexpr (std::is_same_v<T, std::optional<std::string>> ||
                        std::is_same_v<T, std::optional<int64_t>>) {
            (out.*member).reset();
          }
        },
        kWordStateFields[i].member);
  }
  return true;
}

}  // namespace

// The name appears only in the error for a value that is neither an object nor an array.
std::optional<std::string> deserialize_word(const Json& value, Word& out) {
  return read_record(value, out, kWordFields, "a Word record");
}
std::optional<std::string> deserialize_word_state(const Json& value, WordState& out) {
  return read_record(value, out, kWordStateFields, "a WordState record");
}
std::optional<std::string> deserialize_word_group(const Json& value, WordGroup& out) {
  return read_record(value, out, kWordGroupFields, "a WordGroup record");
}
std::optional<std::string> deserialize_review_log(const Json& value, ReviewLog& out) {
  return read_record(value, out, kReviewLogFields, "a ReviewLog record");
}

void append_word(std::string& out, const Word& word) { append_record(out, word, kWordFields); }
void append_word_state(std::string& out, const WordState& state) {
  append_record(out, state, kWordStateFields);
}
void append_word_group(std::string& out, const WordGroup& group) {
  append_record(out, group, kWordGroupFields);
}
void append_review_log(std::string& out, const ReviewLog& log) {
  append_record(out, log, kReviewLogFields);
}

// Built on the first call and shared afterwards.
std::span<const FieldForm> review_log_form() {
  static const auto form = scalar_form(kReviewLogFields);
  return form;
}

// Example: the list a, b gives ["a","b"]; an empty list gives [].
std::string string_list_to_json(const std::vector<std::string>& list) {
  std::string out;
  append_value(out, list);
  return out;
}

std::string word_state_to_json(const WordState& state) {
  std::string out;
  append_word_state(out, state);
  return out;
}

// Example: with three strings left from the previous row and the text ["x"], out keeps one string,
// x, written into the first old buffer. A syntax error, a non-string element or trailing text
// empties out and returns false.
bool parse_string_list_column(std::string_view text, std::vector<std::string>& out) {
  // Reuses the list's strings (and their buffers) from the previous row.
  JsonScanner in(text);
  size_t count = 0;
  auto next = [&]() -> std::string& {
    if (count == out.size()) out.emplace_back();
    return out[count++];
  };
  bool ok = in.consume('[');
  if (ok && !in.consume(']')) {
    do {
      ok = in.string(next());
    } while (ok && in.consume(','));
    ok = ok && in.consume(']');
  }
  if (ok) {
    in.skip_space();
    ok = in.at_end();
  }
  out.resize(ok ? count : 0);
  return ok;
}

namespace {

// The four results a stored lastResult may hold; any other text is set to null by
// parse_word_state_column.
bool is_review_result(const std::string& text) {
  return text == "correct" || text == "correct_with_hint" || text == "wrong" || text == "skipped";
}

}  // namespace

// A missing, blank or unreadable column gives WordState::fresh(fallback_time); a state that reads
// is kept but forced into range.
WordState parse_word_state_column(std::optional<std::string_view> text, int64_t fallback_time) {
  WordState fresh = WordState::fresh(fallback_time);
  if (!text || json_text::is_unicode_blank(*text)) {
    return fresh;
  }
  WordState state;
  if (!read_stored_state(*text, state)) return fresh;

  // Example: weight 12 becomes 8.0 and ease 1.0 becomes 1.3. The negated comparisons below also
  // catch NaN: a NaN stability becomes 0.05 and a NaN interval becomes 0.
  state.weight = std::clamp(state.weight, 0.25, 8.0);
  if (!(state.stability_days > 0.05)) state.stability_days = 0.05;
  if (!(state.interval_days > 0)) state.interval_days = 0;
  state.ease_factor = std::clamp(state.ease_factor, 1.3, 2.8);
  // Counters below zero are raised to zero; they have no upper bound.
  for (int64_t* counter : {&state.repetitions, &state.consecutive_correct, &state.attempt_count,
                           &state.correct_count, &state.wrong_count, &state.hint_count}) {
    if (*counter < 0) *counter = 0;
  }
  // A next review time of zero or less is replaced by fallback_time.
  if (state.next_review_at <= 0) state.next_review_at = fallback_time;
  if (state.last_result && !is_review_result(*state.last_result)) state.last_result.reset();
  return state;
}

}  // namespace quillpad::store
