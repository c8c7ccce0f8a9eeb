// One running instance per user: the first start holds a lock and listens on
// a socket in the user's private runtime folder; a later start hands its
// arguments and working folder over through that socket and ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillpad {

struct HandOver {
  std::vector<std::string> args;
  std::string cwd;
};

class SingleInstance {
 public:
  enum class Role {
    kPrimary,     // this process runs; call listen() once the main loop exists
    kHandedOver,  // another instance of this user runs and has been told
    kAlone,       // no private folder to coordinate in; run without hand-over
  };

  // Decides, before any window or thread exists. `identifier` names the
  // lock and the socket.
  static SingleInstance claim(std::string_view identifier, const HandOver& mine);

  Role role() const { return role_; }

  // Primary only: serves hand-overs on the main loop, calling `on_hand_over`
  // on the main thread. Connections from other users are refused.
  void listen(std::function<void(HandOver)> on_hand_over);

 private:
  Role role_ = Role::kAlone;
  int listen_fd_ = -1;
};

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is an absolute
// path to a folder that only this user can enter, else a folder of our own in
// /tmp, checked the same way. Empty when neither can be had.
std::string private_runtime_dir(std::string_view identifier);

// The hand-over message: the working folder and each argument, each ended by
// a NUL byte.
std::string encode_hand_over(const HandOver& hand_over);
HandOver decode_hand_over(std::string_view message);

}  // namespace quillpad
