#include "platform/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quillpad {

namespace {

constexpr std::size_t kMaxMessage = 1 << 20;

bool is_private_dir(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool peer_is_same_user(int fd) {
  struct ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

bool fill_address(sockaddr_un& addr, const std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A peer that has gone away must not end this process with SIGPIPE.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Connects to the running instance and hands over; false when nobody answered.
bool hand_over_to(const std::string& socket_path, const HandOver& mine) {
  sockaddr_un addr{};
  if (!fill_address(addr, socket_path)) return false;
  // The running instance may hold the lock but not listen yet.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      bool done = false;
      if (peer_is_same_user(fd) && write_all(fd, encode_hand_over(mine))) {
        shutdown(fd, SHUT_WR);
        // Wait for the running instance to have acted on the hand-over.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) > 0) {
          char ack = 0;
          done = read(fd, &ack, 1) == 1;
        }
      }
      close(fd);
      return done;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct Connection {
  int fd;
  std::string received;
  std::function<void(HandOver)>* on_hand_over;
};

gboolean on_connection_readable(gint fd, GIOCondition, gpointer data) {
  auto* conn = static_cast<Connection*>(data);
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (n > 0 && conn->received.size() + static_cast<std::size_t>(n) <= kMaxMessage) {
    conn->received.append(buffer, static_cast<std::size_t>(n));
    return G_SOURCE_CONTINUE;
  }
  if (n == 0) {
    (*conn->on_hand_over)(decode_hand_over(conn->received));
    // The second start may have stopped waiting and be gone.
    (void)!send(fd, "1", 1, MSG_NOSIGNAL);
  }
  close(fd);
  delete conn;
  return G_SOURCE_REMOVE;
}

gboolean on_listen_readable(gint listen_fd, GIOCondition, gpointer data) {
  int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return G_SOURCE_CONTINUE;
  if (!peer_is_same_user(fd)) {
    close(fd);
    return G_SOURCE_CONTINUE;
  }
  auto* conn = new Connection{fd, {}, static_cast<std::function<void(HandOver)>*>(data)};
  g_unix_fd_add(fd, G_IO_IN, on_connection_readable, conn);
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::string private_runtime_dir(std::string_view identifier) {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    if (is_private_dir(xdg)) return xdg;
  }
  // No session runtime folder (a console or service start): a folder of our
  // own, which another user must not have created first.
  std::string path = "/tmp/" + std::string(identifier) + "-" + std::to_string(getuid());
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return is_private_dir(path) ? path : std::string();
}

std::string encode_hand_over(const HandOver& hand_over) {
  std::string message = hand_over.cwd;
  message.push_back('\0');
  for (const std::string& arg : hand_over.args) {
    message += arg;
    message.push_back('\0');
  }
  return message;
}

HandOver decode_hand_over(std::string_view message) {
  HandOver out;
  bool first = true;
  while (!message.empty()) {
    std::size_t end = message.find('\0');
    std::string_view part = message.substr(0, end);
    if (first) out.cwd = part;
    else out.args.emplace_back(part);
    first = false;
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
  return out;
}

SingleInstance SingleInstance::claim(std::string_view identifier, const HandOver& mine) {
  SingleInstance instance;
  std::string dir = private_runtime_dir(identifier);
  if (dir.empty()) return instance;
  std::string base = dir + "/" + std::string(identifier);
  int lock_fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return instance;
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(lock_fd);
    // Only a lock held elsewhere means another instance runs; any other
    // failure must not end this start silently, so it runs without hand-over.
    if (error != EWOULDBLOCK) return instance;
    hand_over_to(base + ".sock", mine);
    instance.role_ = Role::kHandedOver;
    return instance;
  }
  // The lock stays held, by this descriptor, for the life of the process.
  std::string socket_path = base + ".sock";
  sockaddr_un addr{};
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  unlink(socket_path.c_str());
  if (fd < 0 || !fill_address(addr, socket_path) ||
      bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    if (fd >= 0) close(fd);
    instance.role_ = Role::kPrimary;
    return instance;
  }
  instance.role_ = Role::kPrimary;
  instance.listen_fd_ = fd;
  return instance;
}

void SingleInstance::listen(std::function<void(HandOver)> on_hand_over) {
  if (listen_fd_ < 0) return;
  // Kept for the life of the process, like the socket.
  auto* callback = new std::function<void(HandOver)>(std::move(on_hand_over));
  g_unix_fd_add(listen_fd_, G_IO_IN, on_listen_readable, callback);
}

}  // namespace quillpad
