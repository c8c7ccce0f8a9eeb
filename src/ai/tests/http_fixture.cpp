#include "ai/tests/http_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace quillpad::testing {

namespace {

using namespace std::chrono_literals;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads more bytes within 5 s; false on time-out, error or end.
bool read_more(int connection, std::string& into) {
  pollfd p{connection, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return false;
  char buffer[4096];
  const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void write_all(int connection, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = send(connection, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

int listen_loopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot bind a loopback port");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

std::optional<std::string> FixtureRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

FixtureReply reply(int status, std::string content_type, std::vector<std::string> pieces) {
  FixtureReply out;
  out.head = "HTTP/1.1 " + std::to_string(status) + " Status";
  if (!content_type.empty()) out.head += "\r\nContent-Type: " + content_type;
  out.pieces = std::move(pieces);
  return out;
}

HttpFixture::HttpFixture(std::function<FixtureReply(const FixtureRequest&)> answer)
    : answer_(std::move(answer)) {
  listener_ = listen_loopback(port_);
  if (listen(listener_, 8) != 0) throw std::runtime_error("cannot listen");
  thread_ = std::thread([this] { serve(); });
}

HttpFixture::~HttpFixture() {
  stop_ = true;
  release();
  thread_.join();
  close(listener_);
}

std::string HttpFixture::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<FixtureRequest> HttpFixture::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool HttpFixture::wait_for_requests(std::size_t count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, 10s, [&] { return requests_.size() >= count; });
}

void HttpFixture::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void HttpFixture::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const int on = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    handle(connection);
    close(connection);
  }
}

void HttpFixture::handle(int connection) {
  std::string input;
  std::size_t head_end;
  while ((head_end = input.find("\r\n\r\n")) == std::string::npos) {
    if (input.size() > (1 << 20) || !read_more(connection, input)) return;
  }
  FixtureRequest request;
  std::string_view head(input.data(), head_end);
  std::size_t line_end = head.find("\r\n");
  std::string_view first = head.substr(0, line_end);
  request.method = std::string(first.substr(0, first.find(' ')));
  first.remove_prefix(first.find(' ') + 1);
  request.target = std::string(first.substr(0, first.find(' ')));
  while (line_end != std::string_view::npos) {
    head.remove_prefix(line_end + 2);
    line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  const std::size_t length = std::stoul(request.header("Content-Length").value_or("0"));
  request.body = input.substr(head_end + 4);
  while (request.body.size() < length) {
    if (!read_more(connection, request.body)) return;
  }
  FixtureReply out = answer_(request);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    changed_.notify_all();
  }

  write_all(connection, out.head + "\r\nConnection: close\r\n\r\n");
  for (std::size_t i = 0; i < out.pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(50ms);
    write_all(connection, out.pieces[i]);
  }
  if (out.hold_open) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 20s, [&] { return released_; });
  }
}

int closed_port() {
  int port = 0;
  const int fd = listen_loopback(port);
  close(fd);
  return port;
}

}  // namespace quillpad::testing
