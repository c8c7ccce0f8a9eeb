// The assistant's request records, as the page sends them, and their
// readers (an object, or an array of all values in field order).
#pragma once

#include <optional>
#include <string>

#include "lib/command.h"

namespace quillpad::ai {

// The argument `request` of ai_chat_stream.
struct ChatRequest {
  std::string request_id;
  std::string url;
  std::string api_key;
  Json body;  // any JSON value, sent unchanged
};

// The argument `request` of ai_list_models.
struct ModelsRequest {
  std::string url;
  std::string api_key;
};

// Each answers the reason of the first failure, or nothing.
std::optional<std::string> read_chat_request(const Json& value, ChatRequest& out);
std::optional<std::string> read_models_request(const Json& value, ModelsRequest& out);

}  // namespace quillpad::ai
