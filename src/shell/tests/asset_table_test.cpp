/*
 * Exercises the asset lookup on small hand-made tables and on the table generated at build time.
 * SmallTable compresses given files into the same layout as the generated table. served runs a URL
 * through key, lookup and decompression in the same order a request is answered. The tests under
 * QUILLPAD_PAGE_BUILT also check the built page's file list, compare its script hashes with the
 * served bytes, and read the Ogg headers of the ambient loops.
 */
#include "shell/asset_table.h"

#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "shell/app_context.h"

namespace quillpad {
namespace {

constexpr std::string_view kOrigin = "quillpad://localhost";

// A small table like the generated one: sorted paths, Brotli data.
class SmallTable {
 public:
  // Sorting the pairs orders them by path, which is the order that exact's binary search requires.
  explicit SmallTable(std::vector<std::pair<std::string, std::string>> files) {
    std::sort(files.begin(), files.end());
    for (auto& [path, data] : files) {
      // Each file is compressed at quality 5 into a buffer sized from the encoder's bound, and the
      // buffer is then shrunk to the written length.
      std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
      std::vector<std::uint8_t> packed(size);
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                            reinterpret_cast<const std::uint8_t*>(data.data()), &size, packed.data());
      packed.resize(size);
      paths_.push_back(path);
      blobs_.push_back(std::move(packed));
      sizes_.push_back(data.size());
    }
    // The entries are made only after every push_back, because paths_ may reallocate while growing
    // and would leave the string_views pointing at moved storage. The table views these vectors,
    // so it is valid only while this object lives where it was built.
    for (std::size_t i = 0; i < paths_.size(); ++i) entries_.push_back({paths_[i], blobs_[i], sizes_[i]});
    table_.assets = entries_;
  }
  const AssetTable& table() const { return table_; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::vector<std::uint8_t>> blobs_;
  std::vector<std::size_t> sizes_;
  std::vector<EmbeddedAsset> entries_;
  AssetTable table_;
};

std::string served(const AssetTable& table, std::string_view url) {
  std::optional<std::string> key = asset_key_for_url(url, kOrigin);
  if (!key) return "<refused>";
  const EmbeddedAsset* asset = find_asset(table, *key);
  return asset == nullptr ? "<none>" : decompress_asset(*asset).value_or("<damaged>");
}

TEST(AssetLookup, ServesFilesAndFallsBackToThePage) {
  SmallTable files({{"/index.html", "PAGE"},
                    {"/seed_words.json", "SEED"},
                    {"/docs.html", "DOCS"},
                    {"/guide/index.html", "GUIDE"},
                    {"/a b/ü.txt", "SPACED"},
                    {"/assets/index-x.js", "BUNDLE"}});
  // Each URL is paired with the decompressed body it must produce; "/vocab/missing.json" shows
  // that a missing file still gets the page.
  struct Case {
    std::string_view url;
    std::string_view body;
  } cases[] = {
      // the page itself, with and without a path
      {"quillpad://localhost", "PAGE"},
      {"quillpad://localhost/", "PAGE"},
      {"quillpad://localhost/index.html", "PAGE"},
      // unknown paths are answered with the page, never "not found"
      {"quillpad://localhost/study", "PAGE"},
      {"quillpad://localhost/vocab/missing.json", "PAGE"},
      // query and fragment are ignored; one trailing slash is dropped
      {"quillpad://localhost/seed_words.json?x=1#y", "SEED"},
      {"quillpad://localhost/seed_words.json#y?x", "SEED"},
      {"quillpad://localhost/seed_words.json/", "SEED"},
      // the ".html" and "/index.html" candidates, in that order
      {"quillpad://localhost/docs", "DOCS"},
      {"quillpad://localhost/guide", "GUIDE"},
      {"quillpad://localhost/guide/", "GUIDE"},
      // percent-decoding
      {"quillpad://localhost/a%20b/%C3%BC.txt", "SPACED"},
      {"quillpad://localhost/assets/index-x.js", "BUNDLE"},
      // other origins are not served at all
      {"quillpad://localhost.evil/index.html", "<refused>"},
      {"quillpad://other/index.html", "<refused>"},
      {"file:///etc/passwd", "<refused>"},
  };
  for (const Case& c : cases) EXPECT_EQ(served(files.table(), c.url), c.body) << c.url;
}

TEST(AssetLookup, InvalidUtf8IsReplacedNotPassedThrough) {
  // %FF decodes to one byte that is not UTF-8, and the key holds the replacement character in its
  // place; the valid three-byte escape on the next line survives as one character.
  EXPECT_EQ(asset_key_for_url("quillpad://localhost/a%FFb", kOrigin), "/a\xEF\xBF\xBD" "b");
  EXPECT_EQ(asset_key_for_url("quillpad://localhost/%E4%B8%AD", kOrigin), "/中");
  // A stray "%" that is not an escape stays as it is.
  EXPECT_EQ(asset_key_for_url("quillpad://localhost/100%", kOrigin), "/100%");
}

// Without "/index.html" the last fallback candidate fails too, so the root finds nothing, while an
// exact path still works.
TEST(AssetLookup, ATableWithoutAPageFindsNothingForUnknownPaths) {
  SmallTable files(std::vector<std::pair<std::string, std::string>>{{"/only.json", "{}"}});
  EXPECT_EQ(served(files.table(), "quillpad://localhost/"), "<none>");
  EXPECT_EQ(served(files.table(), "quillpad://localhost/only.json"), "{}");
}

TEST(AssetLookup, DamagedDataIsNotServed) {
  // Four arbitrary bytes that claim to inflate to 10 cannot decode, so nothing is returned.
  const std::uint8_t junk[] = {1, 2, 3, 4};
  EmbeddedAsset asset{"/index.html", junk, 10};
  EXPECT_FALSE(decompress_asset(asset).has_value());
}

// The type is matched on the lowercased extension of the last segment, so a dot in a folder name
// does not count.
TEST(AssetLookup, ContentTypeFollowsTheExtension) {
  struct Case {
    std::string_view path, type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-CP0jRHYl.js", "text/javascript; charset=utf-8"},
      {"/assets/index-BAW2WBDc.css", "text/css; charset=utf-8"},
      {"/seed_words.json", "application/json"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/icons/icon-192.png", "image/png"},
      {"/audio/key-01.wav", "audio/wav"},
      {"/ambient/rain.ogg", "audio/ogg"},
      {"/audio/CREDITS.md", "text/markdown; charset=utf-8"},
      {"/vocab/ECDICT-LICENSE.txt", "text/plain; charset=utf-8"},
      {"/UPPER.JSON", "application/json"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

// Checks the generated table: strictly increasing paths (so no duplicates), a page whose HTML has
// the root element (the placeholder page has it too), and every entry decodes.
TEST(EmbeddedAssets, TheBuiltTableIsSortedAndHoldsThePage) {
  const AssetTable& table = embedded_assets();
  ASSERT_FALSE(table.assets.empty());
  for (std::size_t i = 1; i < table.assets.size(); ++i) {
    EXPECT_LT(table.assets[i - 1].path, table.assets[i].path);
  }
  const EmbeddedAsset* page = find_asset(table, "/index.html");
  ASSERT_NE(page, nullptr);
  std::optional<std::string> html = decompress_asset(*page);
  ASSERT_TRUE(html.has_value());
  EXPECT_NE(html->find("id=\"root\""), std::string::npos);
  for (const EmbeddedAsset& asset : table.assets) {
    EXPECT_TRUE(decompress_asset(asset).has_value()) << asset.path;
  }
}


// The policy's form of a script hash: "'sha256-" + base64 of the SHA-256 digest + "'".
std::string script_hash(const std::string& data) {
  // Hashes exactly the bytes given, so hashing decompressed assets checks what the page is
  // actually served. The 32-byte digest's base64 is 44 characters long.
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(data.data()), static_cast<gssize>(data.size()));
  guint8 digest[32];
  gsize len = sizeof digest;
  g_checksum_get_digest(sum, digest, &len);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, len);
  std::string hash = "'sha256-" + std::string(b64) + "'";
  g_free(b64);
  return hash;
}

#if QUILLPAD_PAGE_BUILT
// Compiled only when QUILLPAD_PAGE_BUILT is set, since the placeholder table holds none of these
// files.
TEST(EmbeddedAssets, TheBuiltTableHoldsEveryFileOfThePageAndBothScriptHashes) {
  const AssetTable& table = embedded_assets();
  std::vector<std::string> paths;
  std::string bundle, sheet;
  for (const EmbeddedAsset& asset : table.assets) {
    std::string path(asset.path);
    // The bundle's and the sheet's names carry the build's content hash.
    if (std::regex_match(path, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.js"))) {
      bundle = path;
      path = "/assets/index-*.js";
    } else if (std::regex_match(path, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.css"))) {
      sheet = path;
      path = "/assets/index-*.css";
    }
    paths.push_back(path);
  }
  std::vector<std::string> expected = {
      "/index.html", "/assets/index-*.js", "/assets/index-*.css", "/sw.js", "/manifest.webmanifest",
      "/icons/icon-192.png", "/icons/icon-512.png", "/icons/apple-touch-icon.png",
      "/audio/key-01.wav", "/audio/key-02.wav", "/audio/key-03.wav", "/audio/backspace.wav",
      "/audio/submit.wav", "/audio/correct.wav", "/audio/wrong.wav", "/audio/page-turn.wav",
      "/audio/page-turn-back.wav", "/audio/CREDITS.md",
      "/ambient/rain.ogg", "/ambient/coffee-shop.ogg", "/ambient/fireplace.ogg", "/ambient/birds.ogg",
      "/ambient/wind.ogg", "/ambient/summer-night.ogg", "/ambient/CREDITS.md",
      "/vocab/manifest.json", "/vocab/gaokao.json", "/vocab/cet4-new.json", "/vocab/cet6-new.json",
      "/vocab/ECDICT-LICENSE.txt", "/seed_words.json"};
  // Guards the expected list itself against an accidental addition or removal.
  ASSERT_EQ(expected.size(), 31u);
  // Both lists are sorted because the table order differs from the order of this listing.
  std::sort(paths.begin(), paths.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);

  // The page names the bundle and the sheet that are shipped.
  std::string page = decompress_asset(*find_asset(table, "/index.html")).value();
  EXPECT_NE(page.find("src=\"" + bundle + "\""), std::string::npos) << bundle;
  EXPECT_NE(page.find("href=\"" + sheet + "\""), std::string::npos) << sheet;
  EXPECT_EQ(page.find("<script>"), std::string::npos) << "the page carries no inline script";

  // Two hashes, the bundle's and the worker's, of the bytes that are served.
  std::vector<std::string> hashes(table.script_hashes.begin(), table.script_hashes.end());
  // Order matters here: the generator appends hashes in table order, and "/assets/…" sorts before
  // "/sw.js".
  std::vector<std::string> scripts = {script_hash(decompress_asset(*find_asset(table, bundle)).value()),
                                      script_hash(decompress_asset(*find_asset(table, "/sw.js")).value())};
  EXPECT_EQ(hashes, scripts);
  std::string policy = build_app_context().policy_header;
  EXPECT_NE(policy.find("script-src 'self' " + scripts[0] + " " + scripts[1] + ";"), std::string::npos) << policy;

  // The window's icon is the embedded 192-pixel PNG.
  EXPECT_EQ(build_app_context().icon_png, decompress_asset(*find_asset(table, "/icons/icon-192.png")).value());
}

// What an Ogg Vorbis file says about itself: its identification header (the first page's packet:
// 0x01 "vorbis", version u32, channels u8, rate u32, little-endian) and its length in samples per
// channel, the granule position of its last page.
struct VorbisFacts {
  unsigned channels = 0;
  std::uint32_t rate = 0;
  std::uint64_t samples = 0;
};

std::uint64_t little_endian(const std::string& data, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  // Reads the bytes from the last one down, shifting each in: the bytes 44 AC 00 00 give 0xAC44,
  // which is 44100.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(data[at + i]);
  return value;
}

std::optional<VorbisFacts> vorbis_facts(const std::string& ogg) {
  constexpr std::string_view kCapture = "OggS";
  constexpr std::string_view kIdentification("\x01" "vorbis", 7);
  if (ogg.size() < 27 || !ogg.starts_with(kCapture)) return std::nullopt;
  // An Ogg page header is 27 bytes long, and its last byte counts the segment-table entries; the
  // first packet begins right after that table.
  std::size_t packet = 27 + static_cast<std::uint8_t>(ogg[26]);  // after the segment table
  // The 16 bytes cover the 7-byte tag, the version, the channel count and the rate read below.
  if (ogg.size() < packet + 16 || ogg.compare(packet, kIdentification.size(), kIdentification) != 0) {
    return std::nullopt;
  }
  // The granule position sits 6 bytes into a page header and spans 8 bytes, so the last "OggS"
  // plus 14 bytes must fit.
  std::size_t last_page = ogg.rfind(kCapture);
  if (last_page + 14 > ogg.size()) return std::nullopt;
  // The channel count follows the tag and the 4-byte version at offset 11; the rate takes the next
  // four bytes.
  return VorbisFacts{static_cast<std::uint8_t>(ogg[packet + 11]),
                     static_cast<std::uint32_t>(little_endian(ogg, packet + 12, 4)),
                     little_endian(ogg, last_page + 6, 8)};
}

TEST(EmbeddedAssets, TheAmbientLoopsAreStereoVorbisAt44100HzOfTheirLengths) {
  // Expected lengths are in seconds; for example, rain at 44100 Hz should report about 5,512,500
  // samples.
  struct Loop {
    std::string_view path;
    double seconds;
  } loops[] = {
      {"/ambient/rain.ogg", 125},  {"/ambient/coffee-shop.ogg", 17},   {"/ambient/fireplace.ogg", 26},
      {"/ambient/birds.ogg", 130}, {"/ambient/summer-night.ogg", 49}, {"/ambient/wind.ogg", 15},
  };
  const AssetTable& table = embedded_assets();
  for (const Loop& loop : loops) {
    const EmbeddedAsset* asset = find_asset(table, loop.path);
    ASSERT_NE(asset, nullptr) << loop.path;
    std::optional<VorbisFacts> facts = vorbis_facts(decompress_asset(*asset).value());
    ASSERT_TRUE(facts.has_value()) << loop.path << " is not Ogg Vorbis";
    EXPECT_EQ(facts->channels, 2u) << loop.path;
    EXPECT_EQ(facts->rate, 44100u) << loop.path;
    // Skipping the length check at rate zero avoids dividing by zero once the rate expectation has
    // already failed.
    if (facts->rate > 0) {
      EXPECT_NEAR(static_cast<double>(facts->samples) / facts->rate, loop.seconds, 0.5) << loop.path;
    }
  }
}
#endif

}  // namespace
}  // namespace quillpad
