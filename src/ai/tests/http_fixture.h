// A small HTTP server on 127.0.0.1 for tests: it serves one request per
// connection, one connection at a time, with a scripted reply, and records
// what it received. Every wait it makes is bounded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillpad::testing {

struct FixtureRequest {
  std::string method;
  std::string target;  // as sent: a path, or a whole URL when asked as a proxy
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first header of that name (any letter case).
  std::optional<std::string> header(std::string_view name) const;
};

struct FixtureReply {
  // Everything before the body: status line and header fields, without the
  // blank line that ends them (the fixture adds "Connection: close").
  std::string head;
  // The body, written piece by piece with a short pause between pieces, so
  // that the client reads them separately. The connection closes after the
  // last piece.
  std::vector<std::string> pieces;
  // After the pieces, keep the connection open and send nothing until
  // release() (or the fixture ends, or 20 s pass).
  bool hold_open = false;
};

FixtureReply reply(int status, std::string content_type, std::vector<std::string> pieces);

class HttpFixture {
 public:
  explicit HttpFixture(std::function<FixtureReply(const FixtureRequest&)> answer);
  ~HttpFixture();
  HttpFixture(const HttpFixture&) = delete;
  HttpFixture& operator=(const HttpFixture&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path) const;
  std::vector<FixtureRequest> requests();
  // Waits (up to 10 s) until `count` requests have arrived.
  bool wait_for_requests(std::size_t count);
  // Lets a held connection end.
  void release();

 private:
  void serve();
  void handle(int connection);

  std::function<FixtureReply(const FixtureRequest&)> answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FixtureRequest> requests_;
  bool released_ = false;
  std::thread thread_;
};

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace quillpad::testing
