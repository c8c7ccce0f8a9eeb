#include "backup/backup_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quillpad::backup {
namespace {

TEST(CheckDayKey, KeepsDigitsAndHyphensAndChecksTheShape) {
  struct Case {
    std::string input;
    std::optional<std::string> day;
  };
  const Case cases[] = {
      {"2024-05-01", "2024-05-01"},
      // Anything but digits and "-" is dropped before the shape check.
      {"  2024-05-01 ", "2024-05-01"},
      {"2024-05-01Z", "2024-05-01"},
      {"二〇2024-05-01日", "2024-05-01"},
      {"../2024-05-01/..", "2024-05-01"},  // nothing of a path survives
      {"/etc/2024-05-01", "2024-05-01"},
      // No calendar check.
      {"2024-99-99", "2024-99-99"},
      {"----------", "----------"},
      // Wrong shapes.
      {"2024/05/01", std::nullopt},        // eight characters remain
      {"2024-05-01T08:00", std::nullopt},  // the time's digits remain
      {"2024-5-1", std::nullopt},
      {"20240-5-011", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_day_key(c.input), c.day) << c.input;
  }
}

TEST(BackupNames, AreBuiltFromTheDayAndTime) {
  EXPECT_EQ(automatic_backup_name("2024-05-01"), "quillpad-backup-2024-05-01.sqlite3");
  EXPECT_EQ(automatic_backup_name("2024-05-01").size(), 34u);
  EXPECT_EQ(manual_backup_name("2024-05-01", 1714550400123),
            "quillpad-backup-2024-05-01-1714550400123.sqlite3");
  EXPECT_EQ(manual_backup_name("2024-05-01", -5), "quillpad-backup-2024-05-01--5.sqlite3");
  EXPECT_EQ(safety_copy_name("2024-05-01", 7), "quillpad-backup-2024-05-01-7-pre-restore.sqlite3");
}

TEST(BackupNames, TellBackupsAndAutomaticCopies) {
  struct Case {
    std::string name;
    bool backup;
    bool automatic;
    bool partial = false;  // a leftover of this program's own copy
  };
  const Case cases[] = {
      {"quillpad-backup-2024-05-01.sqlite3", true, true},
      {"quillpad-backup-2024-05-01-17.sqlite3", true, false},
      {"quillpad-backup-2024-05-01-17-pre-restore.sqlite3", true, false},
      {"quillpad-backup-----------.sqlite3", true, false},  // hyphens where digits belong
      {"quillpad-backup-2024-99-99.sqlite3", true, true},
      {"quillpad-backup-.sqlite3", true, false},
      {"quillpad-backup-anything.sqlite3", true, false},
      {"quillpad-backup-2024-05-01.SQLITE3", false, false},
      {"Quillpad-backup-2024-05-01.sqlite3", false, false},
      {"other-2024-05-01.sqlite3", false, false},
      {"quillpad-backup-2024-05-01.sqlite3-wal", false, false},
      {"quillpad-backup-a/b.sqlite3", false, false},
      {"quillpad-backup-a\\b.sqlite3", false, false},
      {"quillpad-backup-", false, false},
      // A NUL would end the name for the system, which would open another file.
      {std::string("quillpad-backup-\0.sqlite3", 25), false, false},
      // A copy still being written, of each kind, and what SQLite writes beside it.
      {"quillpad-backup-2024-05-01.sqlite3.partial", false, false, true},
      {"quillpad-backup-2024-05-01.sqlite3.partial-journal", false, false, true},
      {"quillpad-backup-2024-05-01--5.sqlite3.partial-wal", false, false, true},
      {"quillpad-backup-2024-05-01-17-pre-restore.sqlite3.partial-shm", false, false, true},
      {"quillpad-backup-" + std::string(10, '-') + "-17.sqlite3.partial", false, false, true},
      // The learner's own copies, listed and never cleared away.
      {"quillpad-backup-keep.sqlite3.partial.sqlite3", true, false},
      {"quillpad-backup-2024-05-01.sqlite3.partial.sqlite3", true, false},
      {"quillpad-backup-2024-05-01.sqlite3.partial-journal.sqlite3", true, false},
      // Names this program never gives a copy.
      {"quillpad-backup-keep.sqlite3.partial", false, false},
      {"quillpad-backup-2024-05-01-017.sqlite3.partial", false, false},
      {"quillpad-backup-2024-05-01-17-mine.sqlite3.partial", false, false},
      {"quillpad-backup-2024/05/01.sqlite3.partial", false, false},
      {"quillpad-backup-2024-05-01.sqlite3.partial-journal-journal", false, false},
      {"quillpad-backup-2024-05-01.sqlite3.partial-7", false, false},
      {"notes.sqlite3.partial", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_backup_file_name(c.name), c.backup) << c.name;
    EXPECT_EQ(is_automatic_backup_name(c.name), c.automatic) << c.name;
    EXPECT_EQ(is_partial_copy_name(c.name), c.partial) << c.name;
  }
  EXPECT_EQ(partial_copy_name("quillpad-backup-2024-05-01.sqlite3"),
            "quillpad-backup-2024-05-01.sqlite3.partial");
}

}  // namespace
}  // namespace quillpad::backup
