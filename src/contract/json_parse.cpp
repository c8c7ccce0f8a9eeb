#include "contract/json_parse.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillpad {

namespace {

bool has_raw_nul(std::string_view text) {
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

// Builds the tree from the parser's events. Each open object gathers its
// members in a plain vector, which moves them when it grows, and hands them
// to the ordered object once, at its close. Repeated keys are found by a
// linear look for narrow objects and through an index once an object grows
// wide, so no member is ever looked for among thousands.
class TreeBuilder {
 public:
  using string_t = Json::string_t;

  TreeBuilder() { open_.reserve(kMaxJsonDepth); }

  Json take() { return std::move(root_); }

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
  bool number_float(Json::number_float_t value, const string_t&) { return put(Json(value)); }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return false; }  // never in JSON text

  bool start_object(std::size_t) { return open(true); }
  bool key(string_t& key) {
    open_.back().key = std::move(key);
    return true;
  }
  bool end_object() {
    Frame frame = close();
    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(frame.members.size());
    for (auto& [key, value] : frame.members) members.emplace_back(std::move(key), std::move(value));
    return put(std::move(object));
  }

  bool start_array(std::size_t) { return open(false); }
  bool end_array() { return put(std::move(close().array)); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  static constexpr std::size_t kIndexFrom = 16;  // members before an object gets its key index

  struct Frame {
    bool object = false;
    Json array;
    std::vector<std::pair<std::string, Json>> members;
    std::unordered_map<std::string, std::size_t> index;
    std::string key;
  };

  bool open(bool object) {
    if (open_.size() == kMaxJsonDepth) return false;  // the depth scan has already refused
    Frame& frame = open_.emplace_back();
    frame.object = object;
    if (!object) frame.array = Json(Json::value_t::array);
    return true;
  }

  Frame close() {
    Frame frame = std::move(open_.back());
    open_.pop_back();
    return frame;
  }

  bool put(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& frame = open_.back();
    if (!frame.object) {
      frame.array.get_ref<Json::array_t&>().push_back(std::move(value));
      return true;
    }
    if (Json* existing = find(frame)) {
      *existing = std::move(value);  // the last value wins, in the first place
      return true;
    }
    if (!frame.index.empty()) frame.index.emplace(frame.key, frame.members.size());
    frame.members.emplace_back(std::move(frame.key), std::move(value));
    if (frame.members.size() == kIndexFrom) {
      for (std::size_t i = 0; i < kIndexFrom; ++i) frame.index.emplace(frame.members[i].first, i);
    }
    return true;
  }

  static Json* find(Frame& frame) {
    if (!frame.index.empty()) {
      auto at = frame.index.find(frame.key);
      return at == frame.index.end() ? nullptr : &frame.members[at->second].second;
    }
    for (auto& [key, value] : frame.members) {
      if (key == frame.key) return &value;
    }
    return nullptr;
  }

  std::vector<Frame> open_;
  Json root_;
};

}  // namespace

bool json_depth_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char c = *at++;
    if (c == '"') {
      // Strings are most of a record's text: jump from quote to quote. A
      // quote ends the string unless an odd run of backslashes escapes it;
      // such a run never reaches back past `at`, which follows a quote.
      for (;;) {
        const auto* quote = static_cast<const char*>(std::memchr(at, '"', end - at));
        if (quote == nullptr) return true;  // unterminated: the parser's to judge
        const char* run = quote;
        while (run > at && run[-1] == '\\') --run;
        at = quote + 1;
        if ((quote - run) % 2 == 0) break;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

OutsideJson read_outside_json(std::string_view text) {
  const Json refused(Json::value_t::discarded);
  if (!json_depth_within(text)) return {refused, JsonFault::too_deep};
  if (has_raw_nul(text)) return {refused, JsonFault::not_json};
  TreeBuilder builder;
  if (!Json::sax_parse(text, &builder)) return {refused, JsonFault::not_json};
  return {builder.take(), JsonFault::none};
}

Json parse_outside_json(std::string_view text) { return read_outside_json(text).value; }

bool is_json_text(std::string_view text) { return !has_raw_nul(text) && Json::accept(text); }

}  // namespace quillpad
