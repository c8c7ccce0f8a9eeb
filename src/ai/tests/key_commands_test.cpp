// The key commands against a fake credential store.
#include <gtest/gtest.h>

#include "ai/key_commands.h"

namespace quillpad::ai {
namespace {

using platform::CredentialError;

class FakeStore final : public platform::CredentialStore {
 public:
  std::optional<CredentialError> write(std::string_view secret) override {
    if (fail) return fail;
    stored = std::string(secret);
    return std::nullopt;
  }
  std::optional<CredentialError> read(std::optional<std::string>& secret) override {
    if (fail) return fail;
    secret = stored;
    return std::nullopt;
  }
  std::optional<CredentialError> remove() override {
    ++removals;
    if (fail) return fail;
    stored.reset();
    return std::nullopt;
  }
  std::optional<std::string> stored;
  std::optional<CredentialError> fail;
  int removals = 0;
};

TEST(KeyCommands, SaveTrimsLoadAnswersTheStoredTextOrNull) {
  FakeStore store;
  EXPECT_EQ(ai_key_load(store).text, "null");
  EXPECT_EQ(ai_key_save(store, " \u3000sk-测试\t\n").text, "null");
  EXPECT_EQ(store.stored, "sk-测试");
  EXPECT_EQ(ai_key_load(store).text, R"("sk-测试")");

  // A blank save deletes, also when nothing is stored.
  EXPECT_EQ(ai_key_save(store, "  ").text, "null");
  EXPECT_EQ(store.stored, std::nullopt);
  EXPECT_EQ(ai_key_save(store, "").text, "null");
  EXPECT_EQ(store.removals, 2);
  EXPECT_EQ(ai_key_clear(store).text, "null");
  EXPECT_EQ(ai_key_clear(store).text, "null");

  // Items written by other tools.
  const std::pair<std::string, std::string> loads[] = {
      {"", "null"},
      {" \t ", "null"},
      {" k ", R"(" k ")"},
      {"a\xff" "b", "\"a\uFFFDb\""},
  };
  for (const auto& [stored, answer] : loads) {
    store.stored = stored;
    EXPECT_EQ(ai_key_load(store).text, answer);
  }
}

TEST(KeyCommands, FailuresAnswerTheStoreErrorWithItsCode) {
  FakeStore store;
  store.fail = CredentialError{"Cannot autolaunch D-Bus without X11 $DISPLAY", 0};
  const std::string tail = "Cannot autolaunch D-Bus without X11 $DISPLAY (0x00000000)";
  EXPECT_EQ(ai_key_save(store, "sk").text, "无法写入系统密钥环：" + tail);
  EXPECT_EQ(ai_key_load(store).text, "无法读取系统密钥环：" + tail);
  EXPECT_EQ(ai_key_clear(store).text, "无法删除系统密钥环中的凭据：" + tail);
  // A blank save fails as a deletion does.
  EXPECT_EQ(ai_key_save(store, " ").text, "无法删除系统密钥环中的凭据：" + tail);
  EXPECT_FALSE(ai_key_save(store, "sk").ok);

  EXPECT_EQ(describe_credential_error({"Locked", 0xdeadbeef}), "Locked (0xDEADBEEF)");
  EXPECT_EQ(describe_credential_error({"", 42}), "0x0000002A");
}

}  // namespace
}  // namespace quillpad::ai
