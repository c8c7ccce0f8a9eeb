// A small strict reader of JSON text, token by token, for the JSON held in
// database columns: no tree is built (it runs for every row list_words
// answers). JSON white space only; strings are decoded and checked to be
// UTF-8; numbers keep the integer/real distinction of their token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillpad {

// One JSON scalar, whichever reader found it.
struct JsonScalar {
  enum class Kind { null, boolean, integer, unsigned_integer, real, string, structure } kind;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string* s = nullptr;  // a string value may be moved from
};

class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool at_end() const { return pos_ == text_.size(); }
  bool consume(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  char peek() {
    skip_space();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // A string token into `out` (decoded). False on any defect.
  bool string(std::string& out);
  // A scalar value (string, number, true, false, null) into `v`; a string
  // goes to `buffer`. False on a defect or for an object or array.
  bool scalar(JsonScalar& v, std::string& buffer);
  // Skips any one value, nested structures included.
  bool skip_value(int depth = 0);

 private:
  bool append_checked(std::string& out, size_t from, size_t to);
  bool hex4(uint32_t& value);
  bool unicode_escape(std::string& out);
  bool literal(std::string_view word);
  // A number token by the JSON grammar. Written without fraction or
  // exponent it is an integer (unsigned past the signed range, a real past
  // the unsigned one, as the argument reader sees it); otherwise a real.
  bool number(JsonScalar& v);
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace quillpad
