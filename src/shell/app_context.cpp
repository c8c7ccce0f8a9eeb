/*
 * Builds the fixed AppContext and answers page requests from the embedded asset table. The policy
 * header is kSecurityPolicy with kAppOrigin appended after its last directive, connect-src, and
 * with the script hashes inserted right after script-src 'self'. serve_asset decompresses one
 * asset and marks HTML responses as carrying that header.
 */
#include "shell/app_context.h"

namespace quillpad {

std::string security_policy_header(std::span<const std::string_view> global_hashes,
                                   std::span<const std::string_view> page_hashes) {
  std::string policy(kSecurityPolicy);
  policy += ' ';
  policy += kAppOrigin;
  constexpr std::string_view kScriptSrc = "script-src 'self'";
  // The search always succeeds because kSecurityPolicy contains script-src 'self'. For example,
  // with hashes a and b, the directive becomes "script-src 'self' a b;".
  std::size_t at = policy.find(kScriptSrc) + kScriptSrc.size();
  std::string hashes;
  for (auto list : {global_hashes, page_hashes}) {
    for (std::string_view hash : list) {
      hashes += ' ';
      hashes += hash;
    }
  }
  // The insert happens after the origin is appended, and the origin goes at the end of the string,
  // so the insert position is still valid.
  policy.insert(at, hashes);
  return policy;
}

AppContext build_app_context() {
  AppContext context;
  context.assets = &embedded_assets();
  // The page has no inline script, so its own hash list is empty.
  context.policy_header = security_policy_header(context.assets->script_hashes, {});
  // icon_png is set only when the returned asset's path is exactly the icon's path and the asset
  // decompresses; otherwise it stays empty.
  if (const EmbeddedAsset* icon = find_asset(*context.assets, "/icons/icon-192.png");
      icon != nullptr && icon->path == "/icons/icon-192.png") {
    context.icon_png = decompress_asset(*icon).value_or(std::string());
  }
  return context;
}

std::optional<AssetResponse> serve_asset(const AppContext& context, std::string_view url) {
  std::optional<std::string> key = asset_key_for_url(url, kAppOrigin);
  // A URL that maps to no asset key, an unknown key and a failed decompression each give no
  // response.
  if (!key) return std::nullopt;
  const EmbeddedAsset* asset = find_asset(*context.assets, *key);
  if (asset == nullptr) return std::nullopt;
  std::optional<std::string> body = decompress_asset(*asset);
  if (!body) return std::nullopt;
  AssetResponse response{std::move(*body), content_type_for(asset->path), false};
  // Only paths ending in .html carry the policy header.
  response.carries_policy = asset->path.ends_with(".html");
  return response;
}

}  // namespace quillpad
