/*
 * Checks how a panic log file is named and filled, and that writing one never fails outward. The
 * name uses whole seconds since the epoch; the content is a header line, the message, and a final
 * newline.
 */
#include "lib/panic_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillpad {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

TEST(PanicLog, NameAndContent) {
  // 1700000000 s plus 999 ms still names the file panic-1700000000.log, because the fraction is
  // dropped, not rounded.
  PanicLogFile file = panic_log_file(system_clock::time_point(seconds(1700000000)) +
                                         std::chrono::milliseconds(999),
                                     "panicked at src/a.cpp:1:2:\nboom");
  EXPECT_EQ(file.name, "panic-1700000000.log");
  EXPECT_EQ(file.content, "Quillpad panic at 1700000000\npanicked at src/a.cpp:1:2:\nboom\n");

  // A time a day before the epoch gives 0, not a negative number.
  PanicLogFile early = panic_log_file(system_clock::time_point(seconds(-86400)), "x");
  EXPECT_EQ(early.name, "panic-0.log");
  EXPECT_EQ(early.content, "Quillpad panic at 0\nx\n");
}

TEST(PanicLog, WritesOneFileAndIgnoresFailures) {
  auto dir = std::filesystem::temp_directory_path() /
             ("quillpad-panic-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  write_panic_log(dir, "panicked at f:1:1");
  // Exactly one file appears after one write.
  std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(dir), {});
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0]);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(text.str().starts_with("Quillpad panic at "));
  EXPECT_TRUE(text.str().ends_with("\npanicked at f:1:1\n"));

  // A "logs" path that is a file, and one that does not exist: nothing
  // written, no failure.
  write_panic_log(files[0], "x");
  write_panic_log(dir / "missing", "x");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quillpad
