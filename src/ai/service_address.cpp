/*
 * Turns a typed service address into either the one text that is sent or a refusal message.
 * check_address strips blanks and line breaks, then reads and lower-cases the scheme; only http
 * and https pass. It then splits the rest into user part, host, port, path, query and fragment.
 * parse_host reads the host as a bracketed IPv6 address, as a domain converted to ASCII through
 * libidn2, or as a number rewritten as a dotted IPv4 address. Each part is re-encoded by
 * append_encoded with its own character set, the path has its dot segments resolved and the
 * default port is dropped, so the written URL is the parsed one.
 */
#include "ai/service_address.h"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "contract/json_text.h"

namespace quillpad::ai {

namespace {

constexpr const char* kBadAddress = "接口地址格式不正确";
constexpr const char* kBadScheme = "接口地址必须以 http:// 或 https:// 开头";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The value of a hex digit in either letter case, or -1; callers also use it just to test for a
// hex digit.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (lower(c) >= 'a' && lower(c) <= 'f') return lower(c) - 'a' + 10;
  return -1;
}
bool is_slash(char c) { return c == '/' || c == '\\'; }

// --- Percent-encoding ---

// The ASCII characters each part of an address writes as %XX; control
// characters, DEL and every byte of a non-ASCII character always are.
constexpr std::string_view kQuerySet = " \"#<>'";
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kPathSet = " \"#<>?^`{}";
constexpr std::string_view kUserinfoSet = " \"#<>?^`{}/:;=@[\\]|";

// Writes bytes below 0x20, above 0x7E and those in `set` as an upper-case %XX, one byte at a time,
// so "é" (two UTF-8 bytes) becomes "%C3%A9". A '%' is in no set and passes through, which keeps
// escapes such as "%2e" as typed.
void append_encoded(std::string& out, std::string_view text, std::string_view set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || set.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

// A '%' is decoded only when two hex digits follow it; "%4" or "%zz" stay as written. Decoded
// bytes may be anything, NUL included.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// --- Hosts ---

// The numbers of a dotted IPv4 host (decimal, 0x hexadecimal or 0-led octal
// parts; the last fills the remaining bytes), or nothing when it is not one.
std::optional<std::uint32_t> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts;
  // Splits at every dot; "1..2" gives an empty middle part, which is refused below.
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // One trailing dot is allowed, so "1.2.3.4." reads as four parts.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    // "0x" or "0X" starts a hex part and a leading 0 starts an octal one. "0x" alone leaves no
    // digits and reads as 0, and "08" fails because 8 is no octal digit.
    if (part.size() >= 2 && part[0] == '0' && lower(part[1]) == 'x') {
      radix = 16;
      part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
      radix = 8;
      part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
      const int digit = hex_value(c);
      if (digit < 0 || digit >= radix) return std::nullopt;
      // Anything past 32 bits is too large anyway; stop growing there.
      value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 33);
    }
    numbers.push_back(value);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // Every part but the last is a single byte; with n parts, the last must fit in 5 - n bytes.
  // "1.256" has two parts, so 256 < 2^24 holds, and the address is 1<<24 | 256, which is written
  // later as 1.0.1.0.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// True when the last label (a final empty one aside) is a number, decimal
// or 0x hexadecimal: such a host must be an IPv4 address.
bool ends_in_a_number(std::string_view host) {
  // Only a test: "example.com" is false, while "1.2.3.4." and "foo.09" are true. "foo.09" then
  // fails in parse_ipv4, so such a host is refused rather than read as a domain.
  if (host.ends_with('.')) host.remove_suffix(1);
  const std::size_t dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  if (last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  if (last.size() < 2 || last[0] != '0' || lower(last[1]) != 'x') return false;
  for (char c : last.substr(2)) {
    if (hex_value(c) < 0) return false;
  }
  return true;
}

// Reads the text between brackets into eight 16-bit pieces and writes them back in the shortest
// form, or gives nothing when the text is not an IPv6 address. `index` is the next piece to fill
// and `compress` the piece where "::" stood.
std::optional<std::string> parse_ipv6(std::string_view text) {
  std::array<std::uint16_t, 8> pieces{};
  std::size_t index = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  auto c = [&]() -> char { return at < text.size() ? text[at] : '\0'; };
  const auto end = [&] { return at >= text.size(); };

  // A leading colon must be the start of "::"; ":1" alone is refused.
  if (c() == ':') {
    if (at + 1 >= text.size() || text[at + 1] != ':') return std::nullopt;
    at += 2;
    // Each "::" also reserves one zero piece by advancing `index`, so it stands for at least one
    // piece and leaves room for at most seven written ones.
    compress = ++index;
  }
  while (!end()) {
    if (index == 8) return std::nullopt;
    // A colon here follows one already consumed after a piece, so the pair is a "::"; a second
    // "::" is refused.
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++at;
      compress = ++index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !end() && hex_value(c()) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(c()));
      ++at;
      ++length;
    }
    if (c() == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0 || index > 6) return std::nullopt;
      at -= length;
      int seen = 0;
      while (!end()) {
        if (seen > 0) {
          if (c() != '.' || seen >= 4) return std::nullopt;
          ++at;
        }
        if (!is_digit(c())) return std::nullopt;
        int part = -1;
        while (!end() && is_digit(c())) {
          // A part that began with 0 may have no more digits, so "01" is refused, as is any value
          // above 255.
          if (part == 0) return std::nullopt;
          part = (part < 0 ? 0 : part * 10) + (c() - '0');
          if (part > 255) return std::nullopt;
          ++at;
        }
        pieces[index] = static_cast<std::uint16_t>(pieces[index] * 0x100 + part);
        // Bytes fill a piece high byte first, then low; after the second and fourth byte the next
        // piece starts.
        if (++seen == 2 || seen == 4) ++index;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    // A colon after a piece must have more text after it, so a trailing single colon as in "1:" is
    // refused; any other character fails the parse.
    if (c() == ':') {
      ++at;
      if (end()) return std::nullopt;
    } else if (!end()) {
      return std::nullopt;
    }
    pieces[index++] = static_cast<std::uint16_t>(value);
  }
  // The pieces written after "::" move to the end. For "1::2", 1 is piece 0, the "::" sets
  // compress to 2, and 2 lands in piece 2 with index 3. One swap then moves it to piece 7, giving
  // 1,0,0,0,0,0,0,2.
  if (compress) {
    std::size_t swaps = index - *compress;
    for (index = 7; index != 0 && swaps > 0; --index, --swaps) {
      std::swap(pieces[index], pieces[*compress + swaps - 1]);
    }
  } else if (index != 8) {
    return std::nullopt;
  }

  // Written with the first longest run of two or more zero pieces as "::".
  std::optional<std::size_t> run_start;
  // Starting at 1 means a single zero piece never counts as a run, and the strict comparison keeps
  // the first of equal runs.
  std::size_t run_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > run_length) {
      run_start = i;
      run_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (run_start && i == *run_start) {
      // Inside the address, the piece before has already written its ':', so one more makes "::";
      // at the start both colons are needed. [1,0,0,0,0,0,0,2] is written "[1::2]" and
      // [1,0,0,0,0,0,0,0] "[1::]".
      out += i == 0 ? "::" : ":";
      i += run_length - 1;
      continue;
    }
    bool digits = false;
    // Hex digits are written from the highest, with leading zeros skipped; shift 0 always writes
    // one digit, so a zero piece prints "0".
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (pieces[i] >> shift) & 0xF;
      if (digit != 0 || digits || shift == 0) {
        out += kHex[digit];
        digits = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out + "]";
}

// A domain in its ASCII form: lower case, international labels as xn--
// (UTS #46, non-transitional, as libcurl would resolve them).
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // Pure ASCII with no xn-- label only needs lower-casing. Anything else is converted by libidn2
  // with NFC input and non-transitional mapping, and a failure there refuses the host.
  bool plain = true;
  std::string lowered = domain;
  for (char& c : lowered) {
    plain = plain && static_cast<unsigned char>(c) < 0x80;
    c = lower(c);
  }
  std::string out;
  if (plain && !lowered.starts_with("xn--") && lowered.find(".xn--") == std::string::npos) {
    out = lowered;
  } else {
    // libidn2 reads up to a NUL byte; one (from %00) would hide the rest.
    if (domain.find('\0') != std::string::npos) return std::nullopt;
    char* ascii = nullptr;
    if (idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) {
      return std::nullopt;
    }
    out = ascii;
    idn2_free(ascii);
  }
  // The result must be non-empty and hold only printable ASCII outside this set, so a decoded
  // "%2F" or a space in the domain is refused here.
  if (out.empty()) return std::nullopt;
  for (char c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> parse_host(std::string_view text) {
  // Brackets mark IPv6. "[]" reaches parse_ipv6 as empty text, which fills no pieces and is
  // refused.
  if (text.starts_with('[')) {
    if (text.size() < 2 || !text.ends_with(']')) return std::nullopt;
    return parse_ipv6(text.substr(1, text.size() - 2));
  }
  const std::string domain = json_text::to_valid_utf8(percent_decode(text));
  std::optional<std::string> ascii = domain_to_ascii(domain);
  if (!ascii || !ends_in_a_number(*ascii)) return ascii;
  const std::optional<std::uint32_t> address = parse_ipv4(*ascii);
  if (!address) return std::nullopt;
  return std::to_string(*address >> 24) + "." + std::to_string((*address >> 16) & 0xFF) + "." +
         std::to_string((*address >> 8) & 0xFF) + "." + std::to_string(*address & 0xFF);
}

// --- Paths ---

bool is_single_dot(std::string_view segment) {
  // Segments are compared after encoding, which leaves "%2e" as typed, so it still has to count as
  // a dot.
  return segment == "." || segment == "%2e" || segment == "%2E";
}

// A segment longer than six characters cannot be any spelling of two dots.
bool is_double_dot(std::string_view segment) {
  if (segment.size() < 2 || segment.size() > 6) return false;
  std::string text(segment);
  for (char& c : text) c = lower(c);
  return text == ".." || text == ".%2e" || text == "%2e." || text == "%2e%2e";
}

// The path's segments ("/" and "\" both separate them), each encoded, with
// "." and ".." segments resolved.
std::string serialise_path(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t stop = start;
    while (stop < path.size() && !is_slash(path[stop])) ++stop;
    const bool last = stop == path.size();
    std::string segment;
    append_encoded(segment, path.substr(start, stop - start), kPathSet);
    // A ".." drops the segment before it. At the end of the path, both kinds leave an empty last
    // segment so the trailing slash stays: "a/b/.." becomes "/a/", and an empty path becomes one
    // empty segment, written "/".
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(std::move(segment));
    }
    if (last) break;
    start = stop + 1;
  }
  std::string out;
  for (const std::string& segment : segments) out += "/" + segment;
  return out;
}

}  // namespace

CheckedAddress check_address(std::string_view raw) {
  // Control characters and blanks around the address, and tabs and line
  // breaks anywhere in it, are dropped.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  std::string text;
  for (char c : json_text::to_valid_utf8(raw)) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }

  const std::size_t colon = text.find(':');
  // The scheme must start with a letter and be followed by a colon, so "://x" and "x" are refused
  // as malformed, while "ftp:x" gets the scheme message.
  if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return {kBadAddress, {}};
  std::string scheme;
  for (char c : std::string_view(text).substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {kBadAddress, {}};
    scheme += lower(c);
  }
  if (scheme != "http" && scheme != "https") return {kBadScheme, {}};

  // Any slashes, either way round, lead to the authority.
  std::string_view rest = std::string_view(text).substr(colon + 1);
  while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  const std::size_t authority_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  // [user[:password]@]host[:port]; an "@" inside the user part is kept as %40.
  std::string userinfo;
  // The last "@" ends the user part, so in "a@b@host" the user is "a%40b". Only its first ':'
  // splits off the password, and later colons are encoded as %3A.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view credentials = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    const std::size_t split = credentials.find(':');
    std::string user;
    std::string password;
    append_encoded(user, credentials.substr(0, split), kUserinfoSet);
    if (split != std::string_view::npos) append_encoded(password, credentials.substr(split + 1), kUserinfoSet);
    if (!user.empty() || !password.empty()) {
      userinfo = user + (password.empty() ? "" : ":" + password) + "@";
    }
  }
  std::size_t port_colon = std::string_view::npos;
  // Colons inside brackets belong to an IPv6 host; the first one outside them starts the port.
  for (std::size_t i = 0, depth = 0; i < authority.size() && port_colon == std::string_view::npos; ++i) {
    if (authority[i] == '[') depth = 1;
    if (authority[i] == ']') depth = 0;
    if (authority[i] == ':' && depth == 0) port_colon = i;
  }
  const std::optional<std::string> host = parse_host(authority.substr(0, port_colon));
  if (!host) return {kBadAddress, {}};

  std::string port;
  if (port_colon != std::string_view::npos) {
    std::string_view digits = authority.substr(port_colon + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return {kBadAddress, {}};
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // Leading zeros were dropped just above. More than five remaining digits are refused before
    // std::stoul sees them, so it never meets a value out of range. On http, "0080" becomes "80",
    // the default, and is left out, as is an empty port after "host:".
    if (digits.size() > 5 || (!digits.empty() && std::stoul(std::string(digits)) > 65535)) {
      return {kBadAddress, {}};
    }
    if (digits != (scheme == "http" ? "80" : "443")) port = std::string(digits);
  }

  std::string url = scheme + "://" + userinfo + *host + (port.empty() ? "" : ":" + port);
  // An empty path is written "/"; the query and fragment follow unchanged
  // apart from their encoding.
  const std::size_t query_at = rest.find_first_of("?#");
  std::string_view path = rest.substr(0, query_at);
  // The slash that ended the authority is removed here and written back by serialise_path.
  if (!path.empty()) path.remove_prefix(1);  // the slash that ended the authority
  url += serialise_path(path);
  if (query_at != std::string_view::npos) {
    std::string_view tail = rest.substr(query_at);
    const std::size_t hash = tail.find('#');
    // `tail` starts at '?' or '#'. The query runs up to the first '#', with length hash - 1
    // because the '?' is skipped, and everything after that '#' is the fragment.
    if (tail.front() == '?') {
      url += '?';
      append_encoded(url, tail.substr(1, hash == std::string_view::npos ? hash : hash - 1), kQuerySet);
    }
    if (hash != std::string_view::npos) {
      url += '#';
      append_encoded(url, tail.substr(hash + 1), kFragmentSet);
    }
  }
  return {std::nullopt, std::move(url)};
}

}  // namespace quillpad::ai
