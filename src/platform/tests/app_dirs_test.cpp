/*
 * Checks how app_data_dir_from picks the data folder from optional XDG_DATA_HOME and HOME values,
 * giving a path on success and an error string otherwise.
 */
#include "platform/app_dirs.h"

#include <gtest/gtest.h>

namespace quillpad::platform {
namespace {

struct Case {
  const char* what;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::optional<std::string> expected;  // nullopt: an error
};

TEST(AppDataDir, FollowsTheXdgRules) {
  const Case cases[] = {
      {"absolute XDG_DATA_HOME wins", "/data/x", "/home/a", "/data/x/com.quillpad.app"},
      {"relative XDG_DATA_HOME is ignored", "rel/x", "/home/a",
       "/home/a/.local/share/com.quillpad.app"},
      {"empty XDG_DATA_HOME is ignored", "", "/home/a", "/home/a/.local/share/com.quillpad.app"},
      {"unset XDG_DATA_HOME", std::nullopt, "/home/a", "/home/a/.local/share/com.quillpad.app"},
      {"nothing usable", "rel", std::nullopt, std::nullopt},
      {"relative HOME", std::nullopt, "home", std::nullopt},
  };
  // Each case must give either a path whose text equals the expected one, or an error. A case that
  // should give a path but gives an error stops the test, with the case's description.
  for (const Case& c : cases) {
    auto result = app_data_dir_from(c.xdg, c.home);
    if (c.expected) {
      ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(result)) << c.what;
      EXPECT_EQ(std::get<std::filesystem::path>(result).string(), *c.expected) << c.what;
    } else {
      EXPECT_TRUE(std::holds_alternative<std::string>(result)) << c.what;
    }
  }
}

}  // namespace
}  // namespace quillpad::platform
