/*
 * Reads the assistant's request records from argument JSON into ChatRequest and ModelsRequest.
 * Both readers go through one template. It accepts either an array holding every value in field
 * order or an object keyed by field name. It hands each value, with its field index, to a
 * per-record callback that stores it. The first reason returned ends the read, whether it comes
 * from the shape, a field's reader or a missing key. Fields stored before that failure stay in
 * out.
 */
#include "ai/ai_requests.h"

#include <array>
#include <bitset>
#include <string_view>

#include "store/records.h"

namespace quillpad::ai {

namespace {

// Reads the fields named in `keys` through `read_field(index, value)`; keys
// not named are ignored.
template <size_t N, class ReadField>
std::optional<std::string> read_fields(const Json& value, const std::array<std::string_view, N>& keys,
                                       std::string_view record, ReadField read_field) {
  if (value.is_array()) {
    // The array form must hold exactly N values. For example, two values for a chat request answer
    // "invalid length 2, expected 4 values".
    if (value.size() != N) {
      return "invalid length " + std::to_string(value.size()) + ", expected " + std::to_string(N) +
             " values";
    }
    for (size_t i = 0; i < N; ++i) {
      if (auto reason = read_field(i, value[i])) return reason;
    }
    return std::nullopt;
  }
  if (!value.is_object()) {
    return "invalid type: " + store::describe_json(value) + ", expected " + std::string(record) +
           " (an object or an array)";
  }
  // Marks which named fields were read, so that keys absent from the object can be reported after
  // the loop.
  std::bitset<N> seen;
  for (auto it = value.begin(); it != value.end(); ++it) {
    for (size_t i = 0; i < N; ++i) {
      // A key is matched to at most one field: the inner loop stops at the first match, and keys
      // matching no field are passed over.
      if (keys[i] != it.key()) continue;
      if (auto reason = read_field(i, it.value())) return reason;
      seen.set(i);
      break;
    }
  }
  // Missing fields are reported in key order, first one only. For example, {"url":"x"} read as a
  // models request answers "missing field `apiKey`".
  for (size_t i = 0; i < N; ++i) {
    if (!seen[i]) return "missing field `" + std::string(keys[i]) + "`";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_chat_request(const Json& value, ChatRequest& out) {
  static constexpr std::array<std::string_view, 4> kKeys = {"requestId", "url", "apiKey", "body"};
  return read_fields(value, kKeys, "an AiChatRequest record",
                     [&](size_t field, const Json& v) -> std::optional<std::string> {
                       switch (field) {
                         case 0: return store::read_json_value(v, out.request_id);
                         case 1: return store::read_json_value(v, out.url);
                         case 2: return store::read_json_value(v, out.api_key);
                         // Index 3 is body, taken as any JSON value, null included, so it can
                         // never fail.
                         default: out.body = v; return std::nullopt;
                       }
                     });
}

std::optional<std::string> read_models_request(const Json& value, ModelsRequest& out) {
  static constexpr std::array<std::string_view, 2> kKeys = {"url", "apiKey"};
  return read_fields(value, kKeys, "an AiModelsRequest record",
                     [&](size_t field, const Json& v) {
                       return field == 0 ? store::read_json_value(v, out.url)
                                         : store::read_json_value(v, out.api_key);
                     });
}

}  // namespace quillpad::ai
