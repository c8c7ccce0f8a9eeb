/*
 * Chooses a request's proxy from the environment: the scheme's own variable, else ALL_PROXY,
 * together with NO_PROXY.
 */
#include <string>

#include "platform/http_client.h"

namespace quillpad::platform {

namespace {

std::string first_set(const EnvLookup& lookup, const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* value = lookup(name);
    // An empty value is skipped, so HTTP_PROXY="" with http_proxy set uses the lower-case one.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

ProxyChoice proxy_from_environment(std::string_view scheme, const EnvLookup& lookup) {
  ProxyChoice choice;
  if (scheme == "http") {
    choice.proxy = first_set(lookup, "HTTP_PROXY", "http_proxy");
  } else if (scheme == "https") {
    choice.proxy = first_set(lookup, "HTTPS_PROXY", "https_proxy");
  }
  // Any other scheme, such as ftp, gets only ALL_PROXY.
  if (choice.proxy.empty()) choice.proxy = first_set(lookup, "ALL_PROXY", "all_proxy");
  choice.no_proxy = first_set(lookup, "NO_PROXY", "no_proxy");
  return choice;
}

}  // namespace quillpad::platform
