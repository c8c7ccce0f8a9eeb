// The assistant's key in the system credential store: save (a blank key
// deletes it), load and clear.
#pragma once

#include <string_view>

#include "lib/command.h"
#include "platform/credential_store.h"

namespace quillpad::ai {

Answer ai_key_save(platform::CredentialStore& store, std::string_view key);
// The stored key as text, or null when none (or only blanks) is stored.
Answer ai_key_load(platform::CredentialStore& store);
Answer ai_key_clear(platform::CredentialStore& store);

// "{message} (0x{code})", the code in eight upper-case hex digits; the code
// alone when the store gave no message.
std::string describe_credential_error(const platform::CredentialError& error);

}  // namespace quillpad::ai
