// Which proxy a request takes, from a given environment.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/http_client.h"

namespace quillpad::platform {
namespace {

// One environment, the scheme asked for, and the proxy and no-proxy text expected, where empty
// means none.
struct ProxyCase {
  std::map<std::string, std::string> env;
  std::string scheme;
  std::string proxy;
  std::string no_proxy;
};

// For each scheme the proxy comes from the upper-case scheme variable, then the lower-case one,
// then ALL_PROXY, then all_proxy. An empty HTTP_PROXY falls through to http_proxy. NO_PROXY comes
// before no_proxy, and when nothing is set the result is an empty string.
TEST(ProxyFromEnvironment, UpperCaseFirstThenLowerThenAllProxy) {
  const ProxyCase cases[] = {
      {{}, "http", "", ""},
      // Upper-case HTTP_PROXY counts (libcurl alone would skip it).
      {{{"HTTP_PROXY", "http://up:1"}}, "http", "http://up:1", ""},
      {{{"HTTP_PROXY", "http://up:1"}, {"http_proxy", "http://low:1"}}, "http", "http://up:1", ""},
      {{{"http_proxy", "http://low:1"}}, "http", "http://low:1", ""},
      {{{"HTTP_PROXY", ""}, {"http_proxy", "http://low:1"}}, "http", "http://low:1", ""},
      // Each scheme its own variable; ALL_PROXY for both when that is unset.
      {{{"HTTP_PROXY", "http://h:1"}}, "https", "", ""},
      {{{"HTTPS_PROXY", "http://s:1"}, {"ALL_PROXY", "socks5://a:1"}}, "https", "http://s:1", ""},
      {{{"https_proxy", "http://s:1"}}, "https", "http://s:1", ""},
      {{{"ALL_PROXY", "socks5://a:1"}}, "http", "socks5://a:1", ""},
      {{{"all_proxy", "socks5://a:1"}}, "https", "socks5://a:1", ""},
      {{{"ALL_PROXY", "socks5://A:1"}, {"all_proxy", "socks5://a:1"}}, "https", "socks5://A:1", ""},
      {{{"NO_PROXY", "localhost,.lan"}, {"no_proxy", "x"}}, "http", "", "localhost,.lan"},
      {{{"no_proxy", "127.0.0.1"}}, "https", "", "127.0.0.1"},
  };
  for (const ProxyCase& c : cases) {
    // The lookup reads only the case's map, so the process environment cannot change the outcome.
    // A missing name gives null, as getenv would.
    ProxyChoice choice = proxy_from_environment(c.scheme, [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(choice.proxy, c.proxy) << c.scheme << " " << testing::PrintToString(c.env);
    EXPECT_EQ(choice.no_proxy, c.no_proxy) << testing::PrintToString(c.env);
  }
}

}  // namespace
}  // namespace quillpad::platform
