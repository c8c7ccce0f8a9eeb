// The credential store over libsecret. Every call is synchronous: it talks
// to the Secret Service on the session bus and waits for the answer. Without
// a session bus, or with a locked or missing keyring, the calls fail with a
// GError, which becomes the caller's error value.
#include <libsecret/secret.h>

#include "platform/credential_store.h"

namespace quillpad::platform {

namespace {

const SecretSchema* key_schema() {
  // Items are matched by their attributes alone, so an item with the same
  // target and user written by another tool is the same credential.
  static const SecretSchema schema = {
      "com.quillpad.app.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &schema;
}

// The attribute table of the one item; freed by the caller.
GHashTable* key_attributes() {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("target"),
                      const_cast<char*>("Quillpad/ai-api-key"));
  g_hash_table_insert(attributes, const_cast<char*>("user"), const_cast<char*>("quillpad"));
  return attributes;
}

CredentialError take_error(GError* error) {
  CredentialError out{error->message != nullptr ? error->message : "",
                      static_cast<std::uint32_t>(error->code)};
  g_error_free(error);
  return out;
}

class SecretServiceStore final : public CredentialStore {
 public:
  std::optional<CredentialError> write(std::string_view secret) override {
    GError* error = nullptr;
    GHashTable* attributes = key_attributes();
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    secret_service_store_sync(nullptr, key_schema(), attributes, SECRET_COLLECTION_DEFAULT,
                              "Quillpad AI API key", value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error != nullptr) return take_error(error);
    return std::nullopt;
  }

  std::optional<CredentialError> read(std::optional<std::string>& secret) override {
    secret.reset();
    GError* error = nullptr;
    GHashTable* attributes = key_attributes();
    SecretValue* value =
        secret_service_lookup_sync(nullptr, key_schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) return take_error(error);
    if (value != nullptr) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      secret = std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
      secret_value_unref(value);
    }
    return std::nullopt;
  }

  std::optional<CredentialError> remove() override {
    GError* error = nullptr;
    GHashTable* attributes = key_attributes();
    // FALSE without an error when no item matched: nothing to delete.
    secret_service_clear_sync(nullptr, key_schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) return take_error(error);
    return std::nullopt;
  }
};

}  // namespace

CredentialStore& secret_service_store() {
  static SecretServiceStore store;
  return store;
}

}  // namespace quillpad::platform
