#include "contract/json_parse.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quillpad {

namespace {

bool has_raw_nul(std::string_view text) {
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

// The index's hash: SipHash-1-3 under a key drawn once per process, so
// that no sender can choose member names that all land in one slot and
// turn the look for a key back into a walk through thousands.
class KeyHash {
 public:
  KeyHash() {
    std::random_device random;
    k0_ = (std::uint64_t{random()} << 32) ^ random();
    k1_ = (std::uint64_t{random()} << 32) ^ random();
  }

  std::uint64_t operator()(std::string_view text) const {
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0_;
    std::uint64_t v1 = 0x646f72616e646f6dULL ^ k1_;
    std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0_;
    std::uint64_t v3 = 0x7465646279746573ULL ^ k1_;
    auto round = [&] {
      v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
      v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
      v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
      v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
    };
    const std::size_t whole = text.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
      std::uint64_t word = 0;
      for (int b = 0; b < 8; ++b) word |= std::uint64_t{static_cast<unsigned char>(text[i + b])} << (8 * b);
      v3 ^= word, round(), v0 ^= word;
    }
    std::uint64_t last = std::uint64_t{text.size()} << 56;
    for (std::size_t i = whole; i < text.size(); ++i) {
      last |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i - whole));
    }
    v3 ^= last, round(), v0 ^= last;
    v2 ^= 0xff;
    round(), round(), round();
    return v0 ^ v1 ^ v2 ^ v3;
  }

 private:
  std::uint64_t k0_;
  std::uint64_t k1_;
};

const KeyHash& key_hash() {
  static const KeyHash hash;
  return hash;
}

// Builds the tree from the parser's events. Each open object gathers its
// members in a plain vector, which moves them when it grows, and hands them
// to the ordered object once, at its close. Repeated keys are found by a
// linear look in narrow objects and through an index of member positions
// (open addressing, at most half full) once an object grows wide, so no
// member is ever looked for among thousands.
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
  static constexpr std::size_t kIndexFrom = 16;  // members before an object gets its index

  struct Frame {
    bool object = false;
    Json array;
    std::vector<std::pair<std::string, Json>> members;
    std::vector<std::size_t> slots;  // member position + 1; 0 is a free slot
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
    std::size_t* slot = frame.slots.empty() ? nullptr : &index_slot(frame, frame.key);
    Json* existing = slot == nullptr ? linear_find(frame)
                     : *slot == 0    ? nullptr
                                     : &frame.members[*slot - 1].second;
    if (existing != nullptr) {
      *existing = std::move(value);  // the last value wins, in the first place
      return true;
    }
    if (slot != nullptr) *slot = frame.members.size() + 1;
    frame.members.emplace_back(std::move(frame.key), std::move(value));
    const std::size_t count = frame.members.size();
    if (count == kIndexFrom || (!frame.slots.empty() && count * 2 > frame.slots.size())) {
      rebuild_index(frame, count * 4);
    }
    return true;
  }

  static Json* linear_find(Frame& frame) {
    for (auto& [key, value] : frame.members) {
      if (key == frame.key) return &value;
    }
    return nullptr;
  }

  // The slot that holds `key`'s member, or the free slot where it would go.
  static std::size_t& index_slot(Frame& frame, std::string_view key) {
    const std::size_t mask = frame.slots.size() - 1;
    std::size_t at = key_hash()(key) & mask;
    while (frame.slots[at] != 0 && frame.members[frame.slots[at] - 1].first != key) at = (at + 1) & mask;
    return frame.slots[at];
  }

  static void rebuild_index(Frame& frame, std::size_t at_least) {
    std::size_t size = 64;
    while (size < at_least) size *= 2;
    frame.slots.assign(size, 0);
    for (std::size_t i = 0; i < frame.members.size(); ++i) index_slot(frame, frame.members[i].first) = i + 1;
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
