/*
 * Checks the security policy text built from script hashes, and the application context that
 * requests are served from, including which responses carry that policy.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

namespace quillpad {
namespace {

// Global hashes come first and page hashes after them, each in the given order; with no hashes,
// script-src holds only 'self'.
TEST(SecurityPolicy, HashesGoIntoScriptSrcInOrder) {
  const std::string_view global[] = {"'sha256-bundle='", "'sha256-worker='"};
  EXPECT_EQ(security_policy_header(global, {}),
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; media-src 'self'; script-src 'self' 'sha256-bundle=' 'sha256-worker='; "
            "connect-src 'self' ipc: quillpad://localhost");
  const std::string_view page[] = {"'sha256-inline='"};
  EXPECT_NE(security_policy_header(global, page).find("script-src 'self' 'sha256-bundle=' 'sha256-worker=' "
                                                      "'sha256-inline=';"),
            std::string::npos);
  EXPECT_NE(security_policy_header({}, {}).find("script-src 'self'; connect-src"), std::string::npos);
}

// Builds the real context from the embedded table, so these expectations depend on the page build.
TEST(AppContext, HtmlCarriesThePolicyWithTheBuiltHashesAndNothingElseDoes) {
  AppContext context = build_app_context();
  EXPECT_EQ(context.window.title, "Quillpad · 笔耕墨语");
  EXPECT_EQ(context.window.width, 1240);
  EXPECT_EQ(context.window.height, 860);
  EXPECT_EQ(context.window.min_width, 960);
  EXPECT_EQ(context.window.min_height, 640);

  for (std::string_view hash : context.assets->script_hashes) {
    EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;  // 32 bytes end in one "="
    EXPECT_NE(context.policy_header.find(hash), std::string::npos);
  }
  // The bare origin with a slash resolves to the page, which is HTML and so carries the policy.
  std::optional<AssetResponse> page = serve_asset(context, "quillpad://localhost/");
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->carries_policy);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");

  // Every table path is served, and only paths ending in .html get the policy header.
  for (const EmbeddedAsset& asset : context.assets->assets) {
    std::optional<AssetResponse> response = serve_asset(context, std::string(kAppOrigin) + std::string(asset.path));
    ASSERT_TRUE(response.has_value()) << asset.path;
    EXPECT_EQ(response->carries_policy, asset.path.ends_with(".html")) << asset.path;
  }
  // Another origin yields no response at all, not the fallback page.
  EXPECT_FALSE(serve_asset(context, "quillpad://elsewhere/").has_value());
}

}  // namespace
}  // namespace quillpad
