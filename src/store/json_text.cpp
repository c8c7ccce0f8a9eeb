/*
 * Writes JSON values into a growing string, and checks, repairs and trims UTF-8 text.
 * append_string appends runs of plain bytes in bulk, scanning eight bytes per step, and escapes
 * only below 0x20, the quote and the backslash, so non-ASCII bytes pass through unchanged.
 * append_real takes a fast path for whole numbers. The repair and trim helpers share decode, while
 * is_valid_utf8 checks the same rules byte by byte without building code points.
 */
#include "store/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quillpad::json_text {

// plain_from marks the start of the run not yet copied; that run is appended whole before each
// escape and once at the end. For example, the text a"b is written as "a\"b" with two bulk
// appends.
void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain_from = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    // Skip eight bytes at a time while none of them is a control
    // character, a quote or a backslash.
    while (i + 8 <= n) {
      uint64_t block;
      std::memcpy(&block, text.data() + i, 8);
      constexpr uint64_t kOnes = 0x0101010101010101ULL;
      constexpr uint64_t kHighs = 0x8080808080808080ULL;
      // Each expression sets a byte's high bit where that byte may be below 0x20, a quote or a
      // backslash. A hit only hands control to the byte check below, which decides for itself, so
      // a spurious hit costs time but not output.
      uint64_t below_space = (block - kOnes * 0x20) & ~block;
      uint64_t quote = block ^ (kOnes * '"');
      uint64_t backslash = block ^ (kOnes * '\\');
      uint64_t hits = below_space | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
      if ((hits & kHighs) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + plain_from, text.size() - plain_from);
  out += '"';
}

void append_int(std::string& out, int64_t value) {
  char buffer[24];
  // 24 bytes hold any int64_t, whose longest form, sign included, has 20 characters.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void append_real(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Whole values (3.0, -2.0, 0.0) are common: digits and ".0" without the
  // shortest-form search. -0.0 keeps its sign through the slow path.
  if (value == std::trunc(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
    append_int(out, static_cast<int64_t>(value));
    out += ".0";
    return;
  }
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  out += text;
  // A whole value at or above 1e15 can come out as plain digits: 1234567890123456.0 gives
  // 1234567890123456, which needs the ".0"; forms like 1e+20 already read back as reals.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

namespace {

// Decodes one code point at `i`; answers -1 for ill-formed input.
int32_t decode(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra;
  int32_t cp;
  int32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // All `extra` continuation bytes must lie inside the text; a sequence cut off at the end is
  // ill-formed.
  if (i + static_cast<size_t>(extra) >= text.size()) return -1;
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (next & 0x3F);
  }
  // `min` rejects overlong forms (E0 80 80 decodes to 0, below 0x800); surrogates and code points
  // past U+10FFFF are rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

bool is_white_space(int32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t block;
      std::memcpy(&block, p + i, 8);
      if ((block & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i == n) break;
    unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Well-formed sequences (the Unicode standard's table of them): the
    // second byte's range depends on the lead byte.
    size_t extra;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      // These bounds stand in for decoding: E0 needs a second byte of A0 or more, ED at most 9F
      // (so ED A0 80, a surrogate, fails), F0 at least 90, and F4 at most 8F.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (size_t k = 2; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Each ill-formed position costs one byte and gives one U+FFFD: the cut-off pair E4 B8 becomes two
// replacement characters, because B8 is not a lead byte on its own.
std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t from = i;
    if (decode(text, i) < 0) {
      out += "\xEF\xBF\xBD";
      i = from + 1;
    } else {
      out.append(text.substr(from, i - from));
    }
  }
  return out;
}

// Empty text is blank; an ill-formed byte makes the answer false.
bool is_unicode_blank(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    int32_t cp = decode(text, i);
    if (cp < 0 || !is_white_space(cp)) return false;
  }
  return true;
}

// Strips whole code points from the front, then from the back by walking to the last lead byte and
// decoding forward. An ill-formed character at either end stops the trim there.
std::string_view trim_white_space(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    int32_t cp = decode(text, next);
    if (cp < 0 || !is_white_space(cp)) break;
    i = next;
  }
  text.remove_prefix(i);
  while (!text.empty()) {
    // Back to the lead byte of the last character.
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t end = start;
    int32_t cp = decode(text, end);
    if (cp < 0 || end != text.size() || !is_white_space(cp)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace quillpad::json_text
