// The fixed configuration the window host starts with: identity, the one
// window, the page's security policy and the embedded page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/asset_table.h"

namespace quillpad {

inline constexpr std::string_view kProductName = "Quillpad";
inline constexpr std::string_view kVersion = "0.2.8";
inline constexpr std::string_view kIdentifier = "com.quillpad.app";
inline constexpr std::string_view kDescription = "Quillpad - 离线打字机风格汉译英单词学习程序";

// The page's origin; the page's local storage belongs to it, so it never changes.
inline constexpr std::string_view kAppScheme = "quillpad";
inline constexpr std::string_view kAppOrigin = "quillpad://localhost";

struct WindowConfig {
  std::string_view label = "main";
  std::string_view page = "index.html";
  std::string_view title = "Quillpad · 笔耕墨语";
  int width = 1240;
  int height = 860;
  int min_width = 960;
  int min_height = 640;
};

// The policy before the script hashes are added.
inline constexpr std::string_view kSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; media-src 'self'; script-src 'self'; connect-src 'self' ipc:";

// The policy with the origin that receives the page's command calls, and the
// script hashes (global first, then the page's own) added to script-src.
std::string security_policy_header(std::span<const std::string_view> global_hashes,
                                   std::span<const std::string_view> page_hashes);

struct AppContext {
  WindowConfig window;
  const AssetTable* assets = nullptr;
  std::string policy_header;  // carried by every HTML response
  std::string icon_png;       // empty when the icon is missing
};

// Constants only; cannot fail (a missing icon only leaves the icon out).
AppContext build_app_context();

// One page response: the decompressed bytes, their type and, for HTML, the
// policy header. Nothing for a URL outside the app origin or damaged data.
struct AssetResponse {
  std::string body;
  std::string_view content_type;
  bool carries_policy = false;
};
std::optional<AssetResponse> serve_asset(const AppContext& context, std::string_view url);

}  // namespace quillpad
