// Build step: compresses every file of the page build with Brotli into one
// blob and writes the C++ table that serves it, with the SHA-256 hashes of
// the script files for the security policy.
//
//   quillpad-embed-assets DIST_DIR OUT_CPP OUT_BLOB
//
// When DIST_DIR does not exist (the page has not been built) the table holds
// one placeholder page, so the program still builds and opens a window.

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlaceholderPage =
    "<!doctype html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"UTF-8\">"
    "<title>Quillpad · 笔耕墨语</title></head>\n<body>\n<div id=\"root\">"
    "<p>页面尚未构建：请在 web/ 中运行 npm run build，然后重新构建程序。</p>"
    "<p>The page has not been built: run npm run build in web/, then rebuild.</p>"
    "</div>\n</body>\n</html>\n";

struct Entry {
  std::string path;
  std::string data;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + file.string());
  return buffer.str();
}

bool compresses_well(const std::string& path) {
  for (const char* ext : {".html", ".js", ".mjs", ".css", ".json", ".webmanifest", ".md", ".txt",
                          ".svg", ".wav", ".map"}) {
    if (path.ends_with(ext)) return true;
  }
  return false;
}

std::string compress(const Entry& entry) {
  // Already-compressed media gain almost nothing from the slowest setting.
  int quality = compresses_well(entry.path) ? BROTLI_MAX_QUALITY : 5;
  std::size_t size = BrotliEncoderMaxCompressedSize(entry.data.size());
  if (size == 0) size = entry.data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, entry.data.size(),
                             reinterpret_cast<const std::uint8_t*>(entry.data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli failed for " + entry.path);
  }
  out.resize(size);
  return out;
}

std::string script_hash(const std::string& data) {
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

// The bundle and its chunks under /assets/, and the service worker.
bool is_hashed_script(const std::string& path) {
  return (path.starts_with("/assets/") && path.ends_with(".js")) || path == "/sw.js";
}

std::string cpp_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: quillpad-embed-assets DIST_DIR OUT_CPP OUT_BLOB\n";
    return 2;
  }
  try {
    fs::path dist = argv[1];
    std::vector<Entry> entries;
    if (fs::is_directory(dist)) {
      for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) continue;
        std::string rel = fs::relative(item.path(), dist).generic_string();
        entries.push_back({"/" + rel, read_file(item.path())});
      }
    }
    if (std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.path == "/index.html"; })) {
      entries.push_back({"/index.html", kPlaceholderPage});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    std::ofstream blob(argv[3], std::ios::binary | std::ios::trunc);
    std::ostringstream table;
    std::vector<std::string> hashes;
    std::size_t offset = 0;
    for (const Entry& entry : entries) {
      std::string packed = compress(entry);
      blob.write(packed.data(), static_cast<std::streamsize>(packed.size()));
      table << "    {" << cpp_string(entry.path) << ", {kBlob + " << offset << ", " << packed.size()
            << "}, " << entry.data.size() << "},\n";
      offset += packed.size();
      if (is_hashed_script(entry.path)) hashes.push_back(script_hash(entry.data));
    }
    // A zero-length blob would leave the symbol without storage.
    blob.put('\0');
    blob.close();
    if (!blob) throw std::runtime_error("cannot write the asset blob");

    std::string blob_path = fs::absolute(argv[3]).string();
    std::ofstream out(argv[2], std::ios::trunc);
    out << "// Generated by quillpad-embed-assets from the page build. Do not edit.\n"
        << "#include \"shell/asset_table.h\"\n\n"
        << "__asm__(\".section .rodata\\n\"\n"
        << "        \".balign 16\\n\"\n"
        << "        \".global quillpad_asset_blob\\n\"\n"
        << "        \".hidden quillpad_asset_blob\\n\"\n"
        << "        \"quillpad_asset_blob:\\n\"\n"
        << "        \".incbin \" " << cpp_string(cpp_string(blob_path)) << " \"\\n\"\n"
        << "        \".previous\\n\");\n\n"
        << "extern \"C\" const unsigned char quillpad_asset_blob[];\n\n"
        << "namespace quillpad {\nnamespace {\n\n"
        << "const std::uint8_t* const kBlob = quillpad_asset_blob;\n\n"
        << "const EmbeddedAsset kAssets[] = {\n"
        << table.str() << "};\n\n"
        << "const std::string_view kScriptHashes[] = {\n";
    for (const std::string& hash : hashes) out << "    " << cpp_string(hash) << ",\n";
    if (hashes.empty()) out << "    \"\",\n";
    out << "};\n\n}  // namespace\n\n"
        << "const AssetTable& embedded_assets() {\n"
        << "  static const AssetTable table{kAssets, std::span<const std::string_view>(kScriptHashes, "
        << hashes.size() << ")};\n"
        << "  return table;\n}\n\n}  // namespace quillpad\n";
    out.close();
    if (!out) throw std::runtime_error("cannot write the asset table");
    std::cout << "embedded " << entries.size() << " page files (" << offset << " bytes compressed), "
              << hashes.size() << " script hashes\n";
  } catch (const std::exception& e) {
    std::cerr << "quillpad-embed-assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
