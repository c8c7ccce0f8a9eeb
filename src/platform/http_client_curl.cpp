// The HTTP client over libcurl: one easy handle per client, so every call
// has its own connection state.
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/http_client.h"

namespace quillpad::platform {

namespace {

// Trims spaces and tabs at the front and also CR and LF at the back, since a header line from
// libcurl still ends with its line break: "Content-Type:  text/plain\r\n" gives "text/plain" after
// the colon.
std::string_view strip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string scheme_of(std::string_view url) {
  std::string scheme(url.substr(0, url.find(':')));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

// What one exchange shares with libcurl's callbacks.
struct Transfer {
  CURL* easy;
  HttpReceiver& receiver;
  std::vector<HttpHeader> headers;
  // Set once the final head has gone to the receiver; later header lines, such as trailers, are
  // then dropped.
  bool head_sent = false;
  // Set whenever a receiver call answered false, so exchange reports stopped instead of the abort
  // error libcurl returns for it.
  bool stopped = false;

  // Called at the blank line that ends a head. Interim (1xx) heads are
  // dropped; the first final head goes to the receiver; anything after it
  // (trailers) is ignored.
  bool end_of_head() {
    // For a 100 Continue followed by 200, this reads 100 first and discards the collected fields,
    // then reads 200 and delivers that head.
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (head_sent) return true;
    if (status >= 100 && status < 200) {
      headers.clear();
      return true;
    }
    head_sent = true;
    if (!receiver.head(static_cast<int>(status), headers)) {
      stopped = true;
      return false;
    }
    return true;
  }
};

size_t on_header(char* buffer, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(buffer, n);
  if (transfer.head_sent) return n;
  // Returning 0 instead of n makes libcurl abort the transfer when the receiver refused the head.
  if (line == "\r\n" || line == "\n") return transfer.end_of_head() ? n : 0;
  // A status line begins a new head, so the fields of an earlier interim head are not carried into
  // it.
  if (line.starts_with("HTTP/")) {
    transfer.headers.clear();
    return n;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer.headers.push_back({std::string(strip_blanks(line.substr(0, colon))),
                                std::string(strip_blanks(line.substr(colon + 1)))});
  }
  return n;
}

size_t on_data(char* buffer, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  // The head is delivered before the first piece if on_header has not already done so; a refused
  // head aborts with CURL_WRITEFUNC_ERROR.
  if (!transfer.head_sent && !transfer.end_of_head()) return CURL_WRITEFUNC_ERROR;
  if (!transfer.receiver.data(std::string_view(buffer, n))) {
    transfer.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  // A nonzero answer aborts the transfer; libcurl calls this only because CURLOPT_NOPROGRESS is
  // set to 0 below.
  if (transfer.receiver.waiting()) return 0;
  transfer.stopped = true;
  return 1;
}

class CurlClient final : public HttpClient {
 public:
  CurlClient(CURL* easy, const HttpTimeouts& timeouts, ProxyChoice http, ProxyChoice https)
      : easy_(easy), timeouts_(timeouts), http_(std::move(http)), https_(std::move(https)) {}
  // The client owns the easy handle it was built with and frees it with itself.
  ~CurlClient() override { curl_easy_cleanup(easy_); }

  HttpOutcome exchange(const HttpRequest& request, HttpReceiver& receiver) override {
    Transfer transfer{easy_, receiver, {}};
    char error_text[CURL_ERROR_SIZE] = {};

    curl_slist* headers = nullptr;
    // No "Expect: 100-continue" wait before a larger body.
    headers = curl_slist_append(headers, "Expect:");
    for (const HttpHeader& header : request.headers) {
      headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
    }
    const ProxyChoice& proxy = scheme_of(request.url) == "https" ? https_ : http_;

    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its time-outs, which matters when clients run on
    // several threads at once.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.total.count()));
    // Set even when empty, so that libcurl does not read the environment
    // itself (it skips upper-case HTTP_PROXY).
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
    // Header lines of a proxy's CONNECT answer are not passed to on_header, so only the server's
    // own head reaches the receiver.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      // libcurl reads the body from request.body without copying it, so the request must stay
      // alive until curl_easy_perform returns, as it does here.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);

    const CURLcode code = curl_easy_perform(e);
    // The error buffer and header list live only for this call, so the handle must not keep
    // pointers to them for a later exchange.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    HttpOutcome outcome;
    // Stopped is checked first, because a receiver's refusal also makes curl_easy_perform return
    // an error code.
    if (transfer.stopped) {
      outcome.kind = HttpOutcome::Kind::stopped;
    } else if (code != CURLE_OK) {
      outcome.kind = HttpOutcome::Kind::failed;
      outcome.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    } else if (!transfer.head_sent) {
      outcome.kind = HttpOutcome::Kind::failed;
      outcome.error = "the server sent no response head";
    }
    return outcome;
  }

 private:
  CURL* easy_;
  HttpTimeouts timeouts_;
  ProxyChoice http_;
  ProxyChoice https_;
};

class CurlTransport final : public HttpTransport {
 public:
  std::unique_ptr<HttpClient> client(const HttpTimeouts& timeouts, std::string& error) override {
    // libcurl's global setup runs once, at the first client, and its result is kept; a failure
    // makes every later call fail with the same text.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) {
      error = curl_easy_strerror(global);
      return nullptr;
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
      error = "libcurl could not create a handle";
      return nullptr;
    }
    // The environment is read when each client is built, so a change to the proxy variables
    // applies from the next client on.
    const EnvLookup lookup = [](const char* name) { return std::getenv(name); };
    return std::make_unique<CurlClient>(easy, timeouts, proxy_from_environment("http", lookup),
                                        proxy_from_environment("https", lookup));
  }
};

}  // namespace

HttpTransport& curl_transport() {
  static CurlTransport transport;
  return transport;
}

}  // namespace quillpad::platform
