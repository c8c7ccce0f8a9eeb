/*
 * A strict JSON tokenizer that moves one cursor, pos_, forward through a borrowed string_view.
 * scalar looks at the first non-space character and hands off to string, number or literal. string
 * decodes escapes and checks UTF-8 over each plain run. skip_value walks nested structures by
 * recursion, capped in depth. Each method moves pos_ past what it accepted; on failure pos_ stays
 * wherever scanning stopped, so the scanner's position is no longer meaningful after a false
 * result.
 */
#include "contract/json_scan.h"

#include <charconv>

#include "contract/json_text.h"

namespace quillpad {

// Plain runs are appended whole and escapes are decoded one at a time. For "a\nb", the run a is
// flushed at the backslash, \n adds a newline, and the run b is flushed at the closing quote.
bool JsonScanner::string(std::string& out) {
  if (!consume('"')) return false;
  out.clear();
  size_t plain_from = pos_;
  while (pos_ < text_.size()) {
    auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      if (!append_checked(out, plain_from, pos_)) return false;
      ++pos_;
      return true;
    }
    // JSON forbids raw control characters inside a string.
    if (c < 0x20) return false;
    if (c != '\\') {
      ++pos_;
      continue;
    }
    // The run before the escape is flushed first, so the decoded character lands after it.
    if (!append_checked(out, plain_from, pos_)) return false;
    // A backslash as the last byte of the text is a defect.
    if (++pos_ >= text_.size()) return false;
    char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u':
        if (!unicode_escape(out)) return false;
        break;
      default: return false;
    }
    plain_from = pos_;
  }
  // The text ended before a closing quote.
  return false;
}

// v.s points at the caller's buffer, so that buffer must outlive v.
bool JsonScanner::scalar(JsonScalar& v, std::string& buffer) {
  char c = peek();
  if (c == '"') {
    v.kind = JsonScalar::Kind::string;
    v.s = &buffer;
    return string(buffer);
  }
  if (c == '-' || (c >= '0' && c <= '9')) return number(v);
  if (literal("true")) {
    v.kind = JsonScalar::Kind::boolean, v.b = true;
    return true;
  }
  if (literal("false")) {
    v.kind = JsonScalar::Kind::boolean, v.b = false;
    return true;
  }
  if (literal("null")) {
    v.kind = JsonScalar::Kind::null;
    return true;
  }
  return false;
}

// Each nested level adds one to depth. A value below depth 64 is refused, which bounds the
// recursion.
bool JsonScanner::skip_value(int depth) {
  if (depth > 64) return false;
  char c = peek();
  if (c == '{' || c == '[') {
    char close = c == '{' ? '}' : ']';
    ++pos_;
    // This handles an empty {} or [].
    if (consume(close)) return true;
    std::string key;
    do {
      // Every object member needs a string key and a colon. The key is decoded into a scratch
      // string and then dropped.
      if (c == '{' && !(string(key) && consume(':'))) return false;
      if (!skip_value(depth + 1)) return false;
    } while (consume(','));
    return consume(close);
  }
  // A scalar is parsed into a throwaway value and buffer only to check its form.
  JsonScalar v{JsonScalar::Kind::null};
  std::string buffer;
  return scalar(v, buffer);
}

// Each plain run is checked as UTF-8 on its own before it is appended.
bool JsonScanner::append_checked(std::string& out, size_t from, size_t to) {
  std::string_view piece = text_.substr(from, to - from);
  if (!json_text::is_valid_utf8(piece)) return false;
  out += piece;
  return true;
}

// Reads exactly four hex digits in either case, for example 00e9 gives 0xE9.
bool JsonScanner::hex4(uint32_t& value) {
  if (pos_ + 4 > text_.size()) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) {
    char h = text_[pos_++];
    value <<= 4;
    if (h >= '0' && h <= '9') value |= static_cast<uint32_t>(h - '0');
    else if (h >= 'a' && h <= 'f') value |= static_cast<uint32_t>(h - 'a' + 10);
    else if (h >= 'A' && h <= 'F') value |= static_cast<uint32_t>(h - 'A' + 10);
    else return false;
  }
  return true;
}

bool JsonScanner::unicode_escape(std::string& out) {
  uint32_t cp;
  if (!hex4(cp)) return false;
  // A low surrogate with no high surrogate before it is refused.
  if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    uint32_t low;
    if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return false;
    pos_ += 2;
    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  // Encodes the code point as UTF-8 by its range. For example, 0xE9 becomes 0xC3 (0xC0|3) followed
  // by 0xA9 (0x80|0x29).
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

bool JsonScanner::literal(std::string_view word) {
  // substr stops at the end of the text, so a truncated word compares unequal and fails.
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

bool JsonScanner::number(JsonScalar& v) {
  size_t start = pos_;
  // scalar only calls this after peek saw '-' or a digit, so text_[pos_] exists.
  if (text_[pos_] == '-') ++pos_;
  if (pos_ >= text_.size() || !digit(text_[pos_])) return false;
  // A leading zero ends the integer part, so for 012 only 0 is taken and 12 is left to the caller.
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (pos_ < text_.size() && digit(text_[pos_])) ++pos_;
  }
  bool is_real = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_real = true;
    ++pos_;
    if (pos_ >= text_.size() || !digit(text_[pos_])) return false;
    while (pos_ < text_.size() && digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_real = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !digit(text_[pos_])) return false;
    while (pos_ < text_.size() && digit(text_[pos_])) ++pos_;
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  // An integer is tried as int64, then as uint64 when it is not negative, and otherwise falls
  // through to double. For example, 18446744073709551616 fits neither integer type and becomes a
  // real.
  if (!is_real) {
    if (std::from_chars(first, last, v.i).ec == std::errc()) {
      v.kind = JsonScalar::Kind::integer;
      return true;
    }
    if (*first != '-' && std::from_chars(first, last, v.u).ec == std::errc()) {
      v.kind = JsonScalar::Kind::unsigned_integer;
      return true;
    }
  }
  v.kind = JsonScalar::Kind::real;
  auto result = std::from_chars(first, last, v.d);
  // A real past the double range (1e400) counts as a defect.
  return result.ec == std::errc();
}

}  // namespace quillpad
