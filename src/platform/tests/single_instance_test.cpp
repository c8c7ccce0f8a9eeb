/*
 * Tests the single-instance claim. A first claim becomes primary and listens on a socket in the
 * runtime folder, and a second claim hands its arguments and working folder to the first.
 * private_runtime_dir must refuse folders that others can enter and relative paths. The fixture
 * gives each test a fresh, private runtime folder through XDG_RUNTIME_DIR.
 */
#include "platform/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace quillpad {
namespace {

namespace fs = std::filesystem;

class RuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillpad-si-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;  // mkdtemp makes it 0700
    // Keeps the outer value so TearDown can put it back; an outer value that was set but empty is
    // unset afterwards.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    fs::remove_all(dir_);
  }
  std::string dir_;
  std::string saved_;
};

TEST_F(RuntimeDir, ASecondClaimHandsItsArgumentsAndFolderToTheFirst) {
  const std::string id = "com.quillpad.test";
  SingleInstance first = SingleInstance::claim(id, {});
  ASSERT_EQ(first.role(), SingleInstance::Role::kPrimary);
  EXPECT_TRUE(fs::exists(dir_ + "/" + id + ".sock"));

  std::atomic<bool> received{false};
  HandOver got;
  first.listen([&](HandOver h) {
    got = std::move(h);
    received = true;
  });
  // The first instance's main loop.
  std::atomic<bool> stop{false};
  // Stands in for the primary's main loop. The second claim below runs on this thread, so the
  // default GLib context must be iterated on another thread for the listen callback to run.
  std::thread loop([&] {
    while (!stop) g_main_context_iteration(nullptr, FALSE), std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });

  // An empty argument and non-ASCII text check that every argument crosses intact and in order.
  SingleInstance second = SingleInstance::claim(id, {{"--x", "中文 arg", ""}, "/some/where"});
  EXPECT_EQ(second.role(), SingleInstance::Role::kHandedOver);
  stop = true;
  loop.join();
  // The hand-over was acted on before the second start returned.
  ASSERT_TRUE(received);
  EXPECT_EQ(got.cwd, "/some/where");
  EXPECT_EQ(got.args, (std::vector<std::string>{"--x", "中文 arg", ""}));
}

// A second start that stopped waiting for the acknowledgement (the running
// instance was still busy starting) has closed its end; the running instance
// must survive answering it.
TEST_F(RuntimeDir, AHandOverWhoseSenderIsGoneDoesNotEndTheRunningInstance) {
  const std::string id = "com.quillpad.test";
  SingleInstance first = SingleInstance::claim(id, {});
  ASSERT_EQ(first.role(), SingleInstance::Role::kPrimary);
  int handed_over = 0;
  first.listen([&](HandOver) { ++handed_over; });

  for (int i = 0; i < 2; ++i) {
    // Plays a second start by hand: it connects, writes one encoded hand-over and closes at once
    // without reading any acknowledgement.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir_ + "/" + id + ".sock";
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string message = encode_hand_over({{"--x"}, "/w"});
    ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(fd);
  }
  // Iterates the default context by hand, up to 200 turns of about a millisecond each, until both
  // hand-overs have arrived.
  for (int turn = 0; turn < 200 && handed_over < 2; ++turn) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(handed_over, 2);
}

TEST_F(RuntimeDir, AFolderOthersCanEnterIsNotUsed) {
  // Group and others may now enter the folder, so another folder must be chosen; if one is, it
  // belongs to this user and has no group or other permission bits.
  chmod(dir_.c_str(), 0755);
  std::string chosen = private_runtime_dir("com.quillpad.test");
  EXPECT_NE(chosen, dir_);
  if (!chosen.empty()) {
    struct stat st{};
    ASSERT_EQ(lstat(chosen.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
  // A relative path is refused as well.
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_NE(private_runtime_dir("com.quillpad.test"), "relative/dir");
}

}  // namespace
}  // namespace quillpad
