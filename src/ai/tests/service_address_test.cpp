// The service address: what the check refuses, and how an accepted address
// is written out for sending.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ai/service_address.h"

namespace quillpad::ai {
namespace {

TEST(CheckAddress, RefusesWhatIsNotAnAbsoluteHttpAddress) {
  const std::string bad = "接口地址格式不正确";
  const std::string scheme = "接口地址必须以 http:// 或 https:// 开头";
  const std::pair<const char*, std::string> cases[] = {
      {"ftp://example.com/file", scheme},
      {"file:///etc/passwd", scheme},
      {"localhost:8080/v1", scheme},  // "localhost" reads as a scheme
      {"", bad},
      {"   ", bad},
      {"api.example.com/v1", bad},
      {"/v1/chat/completions", bad},
      {"127.0.0.1:8080", bad},
      {"1http://x", bad},
      {"ht tp://x", bad},
      // No host, or an empty one behind credentials or before a port.
      {"http://", bad},
      {"http://?x", bad},
      {"http://user@/", bad},
      {"http://:80/", bad},
      // Hosts the URL rules refuse, also once percent-decoded.
      {"http://exa mple.com/", bad},
      {"http://a%2Fb/", bad},
      {"http://a<b/", bad},
      {"http://xn--zz/", bad},  // not valid punycode
      {"http://中%00x/", bad},
      {"http://中／x/", bad},  // a full-width slash maps to "/"
      // Ports.
      {"http://host:99999/", bad},
      {"http://host:8a/", bad},
      // IPv4 and IPv6 hosts.
      {"http://300.1.1.1/", bad},
      {"http://1.2.3.4.5/", bad},
      {"http://0x100000000/", bad},
      {"http://1.2.3.09/", bad},  // a leading 0 is octal
      {"http://[::1/", bad},
      {"http://[::1]x/", bad},
      {"http://[1::2::3]/", bad},
      {"http://[1:2:3:4:5:6:7:8:9]/", bad},
      {"http://[::1.2.3]/", bad},
  };
  for (const auto& [url, expected] : cases) {
    const CheckedAddress checked = check_address(url);
    EXPECT_EQ(checked.refusal, expected) << url;
    EXPECT_EQ(checked.url, "") << url;
  }
}

TEST(CheckAddress, WritesAnAcceptedAddressAsTheUrlRulesDo) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.example.com/v1/chat/completions", "https://api.example.com/v1/chat/completions"},
      // Scheme and host in lower case, the path as written.
      {"HTTPS://API.EXAMPLE.COM/V1", "https://api.example.com/V1"},
      // Blanks and controls around the address go; tabs and line breaks
      // inside it go too.
      {" \x01 http://h/v1 \n", "http://h/v1"},
      {"http://h/v\t1\r\n/chat", "http://h/v1/chat"},
      {"ht\ttp://h\n.lan/", "http://h.lan/"},
      // Backslashes are slashes, and any number of them lead to the host.
      {"http:\\\\h\\v1\\chat", "http://h/v1/chat"},
      {"http:h.lan", "http://h.lan/"},
      {"https:///path", "https://path/"},
      // Default ports go, others stay without leading zeros.
      {"http://h:80/a", "http://h/a"},
      {"https://h:443", "https://h/"},
      {"https://h:80/", "https://h:80/"},
      {"http://h:0080/", "http://h/"},
      {"http://h:011434/v1", "http://h:11434/v1"},
      {"http://h:/x", "http://h/x"},
      // Paths: encoded characters, "." and ".." segments resolved.
      {"http://h/my path", "http://h/my%20path"},
      {"http://h/中文", "http://h/%E4%B8%AD%E6%96%87"},
      {"http://h/{a}^`|\"<>%41", "http://h/%7Ba%7D%5E%60|%22%3C%3E%41"},
      {"http://h/a/./b/../c/%2e%2E/d", "http://h/a/d"},
      {"http://h/a/..", "http://h/"},
      {"http://h//a", "http://h//a"},
      // Query and fragment keep their slashes; blanks and quotes are encoded.
      {"http://h?q=a b&c='x'\\y", "http://h/?q=a%20b&c=%27x%27\\y"},
      {"http://h/p#f g`", "http://h/p#f%20g%60"},
      {"http://h#a?b", "http://h/#a?b"},
      // Credentials: everything up to the last "@", split at the first ":".
      {"http://user:pw@host.lan/", "http://user:pw@host.lan/"},
      {"http://a@b:c:d@host/", "http://a%40b:c%3Ad@host/"},
      {"http://@host/", "http://host/"},
      {"http://u:@host/", "http://u@host/"},
      // Hosts: percent-decoded, international names as xn--, numbers as
      // dotted IPv4, IPv6 compressed.
      {"http://ex%41mple.COM./", "http://example.com./"},
      {"http://中文.example/", "http://xn--fiq228c.example/"},
      {"http://Bücher.DE/", "http://xn--bcher-kva.de/"},
      {"http://api。example。com/v1", "http://api.example.com/v1"},
      {"http://127.1:8080/", "http://127.0.0.1:8080/"},
      {"http://0x7F.0.0.1/", "http://127.0.0.1/"},
      {"http://0300.0250.1/", "http://192.168.0.1/"},
      {"http://3232235521/", "http://192.168.0.1/"},
      {"http://[::1]:8080/x?y#z", "http://[::1]:8080/x?y#z"},
      {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[1:0::]/", "http://[1::]/"},
      {"http://[::FFFF:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
  };
  for (const auto& [url, expected] : cases) {
    const CheckedAddress checked = check_address(url);
    EXPECT_EQ(checked.refusal, std::nullopt) << url;
    EXPECT_EQ(checked.url, expected) << url;
  }
}

}  // namespace
}  // namespace quillpad::ai
