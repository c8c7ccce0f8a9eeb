// export_json_file through the real dispatch, with the save dialog faked
// below the command: what the dialog is asked, what is written where, and
// that the other commands are served while the dialog is open.
#include "wordbook/export_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "lib/tests/db_command_fixture.h"
#include "platform/save_dialog.h"
#include "store/word_commands.h"

namespace quillpad::wordbook {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The superuser may write anywhere, so a refusal is seen as another user:
// run as "nobody" (65534) in a child process when the test runs as root, as
// the test's own user otherwise. Answers the error text, or "<written>".
constexpr uid_t kNobody = 65534;

uid_t learner_uid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

std::string write_as_learner(const fs::path& path, const std::string& content) {
  if (::geteuid() != 0) return write_file_replacing(path, content).value_or("<written>");
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "<no pipe>";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string got = "<cannot drop privileges>";
    if (::setresgid(kNobody, kNobody, kNobody) == 0 && ::setresuid(kNobody, kNobody, kNobody) == 0) {
      got = write_file_replacing(path, content).value_or("<written>");
    }
    (void)!::write(pipe_fds[1], got.data(), got.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

// A dialog that records what it was asked and answers what the learner
// would type (through the real default-extension rule), or cancels. With
// `hold` set it stays open until released.
class FakeDialog final : public platform::SaveDialog {
 public:
  std::optional<fs::path> typed;
  bool hold = false;

  std::optional<fs::path> choose(const platform::SaveRequest& request) override {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    open_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold; });
    open_ = false;
    if (!typed) return std::nullopt;
    return platform::with_default_extension(*typed, request.extension);
  }
  void wait_until_open() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    hold = false;
    changed_.notify_all();
  }
  std::vector<platform::SaveRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::SaveRequest> requests_;
  bool open_ = false;
};

// Tasks on threads of their own, as the program's pools run them.
class ThreadHost final : public Host {
 public:
  ~ThreadHost() override {
    for (std::thread& t : threads_) t.join();
  }
  void spawn(std::function<void()> task) override { start(std::move(task)); }
  void spawn_blocking(std::function<void()> task) override { start(std::move(task)); }
  std::shared_ptr<Channel> channel_from(const Json&) override { return nullptr; }

 private:
  void start(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(task));
  }
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

class Export : public testing::DbCommandTest {
 protected:
  void SetUp() override {
    DbCommandTest::SetUp();
    out_ = fs::path(db_state().path).parent_path() / "exports";
    fs::create_directories(out_);
    services_.database = &db_state();
    services_.save_dialog = &dialog_;
  }

  // One export through the dispatch, awaited.
  Answer run_export(const Json& args) {
    std::promise<Answer> answer;
    EXPECT_TRUE(dispatch_command(services_, host_, "export_json_file", args.dump(),
                                 [&](Answer a) { answer.set_value(std::move(a)); }));
    return answer.get_future().get();
  }
  Answer run_export(const std::string& name, const std::string& content) {
    return run_export(Json{{"defaultName", name}, {"content", content}});
  }

  fs::path out_;
  FakeDialog dialog_;
  Services services_;
  ThreadHost host_;
};

TEST_F(Export, ACancelAnswersNullAndWritesNothing) {
  Answer answer = run_export("quillpad-2026-03-07.json", "{}");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "null");
  ASSERT_EQ(dialog_.requests().size(), 1u);
  platform::SaveRequest asked = dialog_.requests()[0];
  EXPECT_EQ(asked.type_name, "JSON");
  EXPECT_EQ(asked.extension, "json");
  EXPECT_EQ(asked.proposed_name, "quillpad-2026-03-07.json");
  EXPECT_TRUE(names_in(out_).empty());
}

TEST_F(Export, ANameWithoutExtensionIsSavedWithJsonAndTheTextExactly) {
  dialog_.typed = out_ / "words";
  const std::string content = "{\"words\":[{\"word\":\"apple\",\"meanings\":[\"n. 苹果\"]}]}";
  Answer answer = run_export("quillpad-2026-03-07.json", content);
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text), (out_ / "words.json").string());
  EXPECT_EQ(read_file(out_ / "words.json"), content);  // no byte-order mark, nothing added
  EXPECT_EQ(names_in(out_), std::vector<std::string>{"words.json"});
}

TEST_F(Export, AnExistingFileIsReplacedWholeAndKeepsItsPermissions) {
  dialog_.typed = out_ / "words.json";
  std::ofstream(out_ / "words.json") << std::string(10000, 'o');
  fs::permissions(out_ / "words.json", fs::perms(0640));
  Answer answer = run_export("x.json", "[]");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(read_file(out_ / "words.json"), "[]");
  EXPECT_EQ(fs::status(out_ / "words.json").permissions(), fs::perms(0640));
  EXPECT_EQ(names_in(out_), std::vector<std::string>{"words.json"});  // no temporary left
}

TEST_F(Export, AFailedWriteAnswersTheSystemTextAndLeavesTheOldFile) {
  // A folder that does not exist.
  dialog_.typed = out_ / "missing" / "words.json";
  EXPECT_EQ(run_export("x.json", "[]").text, "No such file or directory (os error 2)");

  // A read-only folder: the write is refused, the file there stays whole.
  // The superuser writes anywhere, so the write is then made by another user.
  fs::path locked = out_ / "locked";
  fs::create_directories(locked);
  std::ofstream(locked / "words.json") << "old";
  fs::permissions(locked, fs::perms(0555));
  std::string text;
  if (::geteuid() != 0) {
    dialog_.typed = locked / "words.json";
    Answer answer = run_export("x.json", "new");
    EXPECT_FALSE(answer.ok);
    text = answer.text;
  } else {
    text = write_as_learner(locked / "words.json", "new");
  }
  EXPECT_EQ(text, "Permission denied (os error 13)");
  EXPECT_EQ(read_file(locked / "words.json"), "old");
  fs::permissions(locked, fs::perms(0755));
}

// A file the learner may not write is not replaced, though the folder would
// allow a new file in its place.
TEST_F(Export, AWriteProtectedFileIsRefusedAndStaysAsItWas) {
  fs::path folder = out_ / "mine";
  fs::create_directories(folder);
  fs::path file = folder / "words.json";
  std::ofstream(file) << "old";
  ASSERT_EQ(::chown(folder.c_str(), learner_uid(), learner_uid()), 0);
  ASSERT_EQ(::chown(file.c_str(), learner_uid(), learner_uid()), 0);
  fs::permissions(file, fs::perms(0444));

  EXPECT_EQ(write_as_learner(file, "new"), "Permission denied (os error 13)");
  EXPECT_EQ(read_file(file), "old");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"words.json"});

  // Writable again, it is replaced as ever.
  fs::permissions(file, fs::perms(0644));
  EXPECT_EQ(write_as_learner(file, "new"), "<written>");
  EXPECT_EQ(read_file(file), "new");
}

// An export killed before its rename leaves its hidden partial file; the
// next export of that file clears it, and nothing else of the learner's.
TEST_F(Export, TheNextExportClearsTheLeftoverOfAKilledOne) {
  const std::vector<std::string> leftovers = {".words.json.partial-123", ".words.json.partial-0"};
  const std::vector<std::string> kept = {
      ".words.json.partial-",        ".words.json.partial-12a", ".words.json.partial-1.bak",
      ".other.json.partial-5",       "words.json.partial-5",    "..words.json.partial-5",
      ".words.json.partial-99",  // still being written by another export
  };
  for (const auto& name : leftovers) std::ofstream(out_ / name) << "half";
  for (const auto& name : kept) std::ofstream(out_ / name) << "mine";
  fs::create_symlink("words.json.partial-5", out_ / ".words.json.partial-77");
  int held = ::open((out_ / ".words.json.partial-99").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  dialog_.typed = out_ / "words.json";
  Answer answer = run_export("x.json", "[]");
  ::close(held);
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(read_file(out_ / "words.json"), "[]");
  std::vector<std::string> expected = kept;
  expected.push_back(".words.json.partial-77");
  expected.push_back("words.json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(out_), expected);
  for (const auto& name : kept) EXPECT_EQ(read_file(out_ / name), "mine") << name;
}

TEST_F(Export, ALinkIsFollowedToTheFileItNames) {
  std::ofstream(out_ / "real.json") << "old";
  fs::create_symlink("real.json", out_ / "link.json");
  dialog_.typed = out_ / "link.json";
  ASSERT_TRUE(run_export("x.json", "new").ok);
  EXPECT_TRUE(fs::is_symlink(out_ / "link.json"));
  EXPECT_EQ(read_file(out_ / "real.json"), "new");
}

TEST_F(Export, TheBookIsServedWhileTheDialogIsOpen) {
  store::insert_word(db(), store::testing::sample_word("w_1", "apple"));
  dialog_.typed = out_ / "words";
  dialog_.hold = true;
  std::promise<Answer> exported;
  ASSERT_TRUE(dispatch_command(services_, host_, "export_json_file",
                               Json{{"defaultName", "x.json"}, {"content", "[]"}}.dump(),
                               [&](Answer a) { exported.set_value(std::move(a)); }));
  dialog_.wait_until_open();

  // A storage command dispatched now is answered at once.
  Answer listed = Answer::error("<no answer>");
  ASSERT_TRUE(dispatch_command(services_, host_, "list_words", "{}",
                               [&](Answer a) { listed = std::move(a); }));
  ASSERT_TRUE(listed.ok) << listed.text;
  EXPECT_EQ(Json::parse(listed.text).size(), 1u);
  std::future<Answer> pending = exported.get_future();
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  dialog_.release();
  Answer answer = pending.get();
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text), (out_ / "words.json").string());
}

TEST_F(Export, AMissingArgumentIsRejectedBeforeTheDialog) {
  Answer answer = run_export(Json{{"defaultName", "x.json"}});
  EXPECT_EQ(answer.text,
            "invalid args `content` for command `export_json_file`: command export_json_file "
            "missing required key content");
  EXPECT_TRUE(dialog_.requests().empty());
}

}  // namespace
}  // namespace quillpad::wordbook
