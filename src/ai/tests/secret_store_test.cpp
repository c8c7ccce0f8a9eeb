// The key commands over the real Secret Service. SecretService.* runs inside
// with_keyring.sh (a private bus and keyring); NoSecretService.* runs with a
// session bus address that leads nowhere.
#include <gtest/gtest.h>

#include <regex>

#include "ai/key_commands.h"
#include "platform/credential_store.h"

namespace quillpad::ai {
namespace {

TEST(SecretService, SaveLoadClearRoundTrip) {
  platform::CredentialStore& store = platform::secret_service_store();
  EXPECT_EQ(ai_key_clear(store).text, "null");
  EXPECT_EQ(ai_key_load(store).text, "null");

  EXPECT_EQ(ai_key_save(store, "  sk-测试-1 \n").text, "null");
  EXPECT_EQ(ai_key_load(store).text, R"("sk-测试-1")");
  EXPECT_EQ(ai_key_save(store, "sk-2").text, "null");  // replaces the first
  EXPECT_EQ(ai_key_load(store).text, R"("sk-2")");

  // What another tool may have stored under the same attributes.
  ASSERT_FALSE(store.write(" k "));
  EXPECT_EQ(ai_key_load(store).text, R"(" k ")");
  ASSERT_FALSE(store.write("a\xff" "b"));
  EXPECT_EQ(ai_key_load(store).text, "\"a\uFFFDb\"");

  EXPECT_EQ(ai_key_save(store, " ").text, "null");
  EXPECT_EQ(ai_key_load(store).text, "null");
  EXPECT_EQ(ai_key_save(store, "").text, "null");
  EXPECT_EQ(ai_key_clear(store).text, "null");
  EXPECT_EQ(ai_key_clear(store).text, "null");
}

TEST(NoSecretService, EachCommandAnswersItsTextAndTheProgramGoesOn) {
  platform::CredentialStore& store = platform::secret_service_store();
  const std::regex tail(R"(：.+ \(0x[0-9A-F]{8}\)$)");
  for (int round = 0; round < 2; ++round) {
    const Answer answers[] = {ai_key_save(store, "sk"), ai_key_load(store), ai_key_clear(store),
                              ai_key_save(store, " ")};
    const char* prefixes[] = {"无法写入系统密钥环", "无法读取系统密钥环", "无法删除系统密钥环中的凭据",
                              "无法删除系统密钥环中的凭据"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FALSE(answers[i].ok);
      EXPECT_TRUE(answers[i].text.starts_with(prefixes[i])) << answers[i].text;
      EXPECT_TRUE(std::regex_search(answers[i].text, tail)) << answers[i].text;
    }
  }
}

}  // namespace
}  // namespace quillpad::ai
