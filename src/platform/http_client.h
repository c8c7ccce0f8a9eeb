// HTTP for the assistant's network commands: one client per call, the
// response handed over piece by piece as it arrives. The real client is
// libcurl (http_client_curl.cpp); tests use a loopback server or a fake.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillpad::platform {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;  // sent with POST only
};

// Receives one exchange as it arrives, on the thread that runs it. Any call
// answering false stops the exchange at once.
class HttpReceiver {
 public:
  virtual ~HttpReceiver() = default;
  // The response head: the final status (interim 1xx heads are skipped) and
  // its header fields in arrival order, values without surrounding blanks.
  virtual bool head(int status, const std::vector<HttpHeader>& headers) = 0;
  // The next piece of the body, as the client read it. Trailers never come
  // here.
  virtual bool data(std::string_view piece) = 0;
  // Called between pieces and while nothing arrives, at least once a second.
  virtual bool waiting() = 0;
};

struct HttpOutcome {
  enum class Kind {
    finished,  // the whole response was read
    stopped,   // the receiver asked to stop
    failed,    // no connection, time-out, TLS failure, broken body and the like
  };
  Kind kind = Kind::finished;
  std::string error;  // failed: the client's own description
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends the request and reports the response to `receiver`. Redirects are
  // not followed (a 3xx is a response like any other); certificates are
  // checked.
  virtual HttpOutcome exchange(const HttpRequest& request, HttpReceiver& receiver) = 0;
};

struct HttpTimeouts {
  std::chrono::milliseconds connect;
  std::chrono::milliseconds total;  // sending, waiting and reading the whole body
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // A new client for one call, with its proxies taken from the environment
  // now; nullptr with `error` set when it cannot be built.
  virtual std::unique_ptr<HttpClient> client(const HttpTimeouts& timeouts, std::string& error) = 0;
};

// The libcurl transport, shared by every call.
HttpTransport& curl_transport();

// The proxy of a request, from the environment: HTTP_PROXY (http) or
// HTTPS_PROXY (https), else ALL_PROXY; each upper-case name before its
// lower-case form, an empty value counting as unset. `no_proxy` is NO_PROXY
// (or no_proxy) unchanged, in libcurl's list form.
struct ProxyChoice {
  std::string proxy;  // empty: connect directly
  std::string no_proxy;
};
using EnvLookup = std::function<const char*(const char* name)>;
ProxyChoice proxy_from_environment(std::string_view scheme, const EnvLookup& lookup);

}  // namespace quillpad::platform
