/*
 * Saves, loads and clears the assistant's key through a platform::CredentialStore, turning any
 * store error into an error Answer made of a fixed prefix and describe_credential_error's text. A
 * save trims the key and, when nothing is left, removes the stored key exactly as ai_key_clear
 * does. A load answers null for a missing or blank key, and otherwise the key as a JSON string.
 */
#include "ai/key_commands.h"

#include <cstdio>

#include "store/json_text.h"

namespace quillpad::ai {

namespace {

// Prefixes for the error answers, one for each store operation that can fail.
constexpr const char* kCannotWrite = "无法写入系统密钥环：";
constexpr const char* kCannotRead = "无法读取系统密钥环：";
constexpr const char* kCannotDelete = "无法删除系统密钥环中的凭据：";

Answer failure(const char* prefix, const platform::CredentialError& error) {
  return Answer::error(prefix + describe_credential_error(error));
}

// Shared by a blank save and ai_key_clear.
Answer delete_ai_key(platform::CredentialStore& store) {
  if (auto error = store.remove()) return failure(kCannotDelete, *error);
  return Answer::null();
}

}  // namespace

std::string describe_credential_error(const platform::CredentialError& error) {
  char code[11];
  // Eleven bytes hold "0x", eight hex digits and the NUL; a code of 5 prints as "0x00000005".
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(error.code));
  if (error.message.empty()) return code;
  return error.message + " (" + code + ")";
}

Answer ai_key_save(platform::CredentialStore& store, std::string_view key) {
  const std::string_view trimmed = json_text::trim_white_space(key);
  if (trimmed.empty()) return delete_ai_key(store);
  if (auto error = store.write(trimmed)) return failure(kCannotWrite, *error);
  return Answer::null();
}

Answer ai_key_load(platform::CredentialStore& store) {
  std::optional<std::string> stored;
  if (auto error = store.read(stored)) return failure(kCannotRead, *error);
  if (!stored) return Answer::null();
  const std::string text = json_text::to_valid_utf8(*stored);
  if (json_text::is_unicode_blank(text)) return Answer::null();
  std::string out;
  json_text::append_string(out, text);
  return Answer::json(std::move(out));
}

Answer ai_key_clear(platform::CredentialStore& store) { return delete_ai_key(store); }

}  // namespace quillpad::ai
