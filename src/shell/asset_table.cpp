/*
 * Turns a request URL into a table key, finds the embedded file for that key, inflates its Brotli
 * bytes and names its content type. asset_key_for_url must run first, because find_asset expects
 * the normalized key with a leading slash that it produces. exact relies on the table's assets
 * being sorted by path. The lookups only read the table, and decompress_asset returns a fresh
 * string on each call.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "contract/json_text.h"

namespace quillpad {

namespace {

// Returns the value of one hex digit in either case, or -1 for any other character; -1 makes
// percent_decode keep the '%' as plain text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes each well-formed %XX escape to one byte, and copies a '%' without two hex digits after
// it (as in "100%") unchanged. The result may hold any byte, so the caller repairs the UTF-8
// afterwards.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Binary search by path, which is correct only while the table is sorted in the byte-wise order
// that std::string_view comparison uses.
const EmbeddedAsset* exact(const AssetTable& table, std::string_view key) {
  auto it = std::lower_bound(table.assets.begin(), table.assets.end(), key,
                             [](const EmbeddedAsset& a, std::string_view k) { return a.path < k; });
  if (it != table.assets.end() && it->path == key) return &*it;
  return nullptr;
}

}  // namespace

std::optional<std::string> asset_key_for_url(std::string_view url, std::string_view origin) {
  // Cuts at the first '?' or '#', whichever comes first, so "a.json#y?x" keeps just "a.json".
  url = url.substr(0, url.find_first_of("?#"));
  if (!url.starts_with(origin)) return std::nullopt;
  std::string_view rest = url.substr(origin.size());
  // "quillpad://localhost.evil/" shares the prefix but is another origin.
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  // Only one trailing slash is dropped: "/guide/" becomes "/guide", which can then match
  // "/guide/index.html".
  if (rest.ends_with('/')) rest.remove_suffix(1);
  // Bytes decoded from escapes that do not form valid UTF-8 are replaced rather than kept in the
  // key.
  std::string path = json_text::to_valid_utf8(percent_decode(rest));
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return "/" + path;
}

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view key) {
  std::string k(key);
  // Tries the candidates in order and returns the first hit; the last candidate makes every
  // unknown path answer with the page.
  for (const std::string& candidate : {k, k + ".html", k + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedAsset* hit = exact(table, candidate)) return hit;
  }
  return nullptr;
}

std::optional<std::string> decompress_asset(const EmbeddedAsset& asset) {
  // The buffer holds exactly the recorded size, so a decode failure or any other output length
  // yields nothing.
  std::string out(asset.size, '\0');
  std::size_t decoded = out.size();
  BrotliDecoderResult r =
      BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &decoded,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) return std::nullopt;
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".mp3", "audio/mpeg"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".md", "text/markdown; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
  }};
  // The extension comes from the last path segment only, so "/dir.js/file" has none.
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    // The extension is lowercased before matching, so "/UPPER.JSON" is served as JSON.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, type] : kTypes) {
      if (ext == suffix) return type;
    }
  }
  // Any unlisted extension, or no extension, gets the generic binary type.
  return "application/octet-stream";
}

}  // namespace quillpad
