// The embedded page: every file of the page build, stored Brotli-compressed
// in the program file, and the lookup by which each page request is served.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillpad {

struct EmbeddedAsset {
  std::string_view path;                  // served path, with the leading "/"
  std::span<const std::uint8_t> brotli;   // the file's bytes, compressed
  std::size_t size = 0;                   // the file's size when decompressed
};

struct AssetTable {
  std::span<const EmbeddedAsset> assets;      // sorted by path
  std::span<const std::string_view> script_hashes;  // "'sha256-…'" per script file
};

// The table generated from the page build when the program was built.
const AssetTable& embedded_assets();

// Steps 1 and 2 of a request: the table key (with the leading "/") for a
// request URL of the app origin, or nothing for a URL of another origin.
std::optional<std::string> asset_key_for_url(std::string_view url, std::string_view origin);

// Step 3: the key itself, the key + ".html", the key + "/index.html", and
// finally the page. nullptr only when the table has no page at all.
const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view key);

// The decompressed bytes; nothing when the stored data is damaged.
std::optional<std::string> decompress_asset(const EmbeddedAsset& asset);

// The content type served for a path, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace quillpad
