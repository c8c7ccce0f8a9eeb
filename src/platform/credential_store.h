// The system credential store holding the assistant's key: one secret of
// this user, found by fixed attributes. The real store is the Secret Service
// through libsecret (credential_store_secret.cpp); tests also use a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillpad::platform {

// A failure of the store: the system's message and its error code.
struct CredentialError {
  std::string message;
  std::uint32_t code = 0;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Stores `secret` (bytes), replacing any earlier one.
  virtual std::optional<CredentialError> write(std::string_view secret) = 0;
  // The stored bytes in `secret`; nullopt there, and no error, when nothing
  // is stored.
  virtual std::optional<CredentialError> read(std::optional<std::string>& secret) = 0;
  // Removes the secret; nothing stored is no failure.
  virtual std::optional<CredentialError> remove() = 0;
};

// The Secret Service item with the attributes target "Quillpad/ai-api-key"
// and user "quillpad", in the default collection.
CredentialStore& secret_service_store();

}  // namespace quillpad::platform
