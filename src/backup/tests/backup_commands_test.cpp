#include "backup/backup_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "backup/backup_names.h"
#include "lib/tests/db_command_fixture.h"
#include "store/word_commands.h"

namespace quillpad::backup {
namespace {

namespace fs = std::filesystem;
using store::testing::query_int;
using store::testing::sample_word;

constexpr int64_t kDay = 86'400'000;
constexpr int64_t kMay1 = 1'714'521'600'000;  // 2024-05-01 00:00 UTC

// Sets a file's modification time, in ms since 1970.
void set_modified(const fs::path& path, int64_t ms) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = ms / 1000;
  times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1'000'000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void write_file(const fs::path& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A real listing that stumbles over one entry it cannot read after the
// first `good` names.
class StumblingListing final : public FolderListing {
 public:
  StumblingListing(std::unique_ptr<FolderListing> real, int good)
      : real_(std::move(real)), good_(good) {}
  EntryRead next(std::string& name) override {
    if (good_-- == 0) return EntryRead::unreadable;
    return real_->next(name);
  }

 private:
  std::unique_ptr<FolderListing> real_;
  int good_;
};

// The real file system, with the failures a test asks for.
class FaultyFiles final : public BackupFiles {
 public:
  std::optional<std::string> list_error;
  int unreadable_after = -1;      // an unreadable entry after this many names
  std::set<fs::path> unstatable;  // stat fails for these
  std::set<fs::path> stuck;       // remove fails for these
  std::vector<fs::path> removed;  // backups the pruning tried to delete

  std::optional<std::string> stat(const fs::path& path, FileStat& out) override {
    if (unstatable.contains(path)) return "Permission denied";
    return BackupFiles::stat(path, out);
  }
  std::optional<std::string> open_listing(const fs::path& folder,
                                          std::unique_ptr<FolderListing>& out) override {
    if (list_error) return list_error;
    auto error = BackupFiles::open_listing(folder, out);
    if (!error && unreadable_after >= 0) {
      out = std::make_unique<StumblingListing>(std::move(out), unreadable_after);
    }
    return error;
  }
  bool remove(const fs::path& path) override {
    if (is_backup_file_name(path.filename().string())) removed.push_back(path);
    return !stuck.contains(path) && BackupFiles::remove(path);
  }
};

class Backups : public testing::DbCommandTest {
 protected:
  fs::path folder() { return backup_dir(db_state().path); }

  Json create(const std::string& day_key, int64_t now, bool manual) {
    return ok("create_backup", {{"dayKey", day_key}, {"now", now}, {"manual", manual}});
  }
  // Calls the body directly, on the seam.
  Answer create_on(BackupFiles& files, const std::string& day_key, int64_t now, bool manual) {
    return make_backup(db(), db_state().path, day_key, now, manual, files, errors);
  }
  // An automatic copy of the given day (1 = 2024-05-01), as an empty file
  // modified at that day's midnight.
  fs::path old_automatic(int day) {
    char name[64];
    std::snprintf(name, sizeof name, "quillpad-backup-2024-05-%02d.sqlite3", day);
    fs::path path = folder() / name;
    fs::create_directories(folder());
    write_file(path);
    set_modified(path, kMay1 + (day - 1) * kDay);
    return path;
  }
  std::set<std::string> names_in_folder() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const Json& info : ok("list_backups", Json::object())) names.push_back(info["fileName"]);
    return names;
  }

  std::ostringstream errors;
};

TEST_F(Backups, AnAutomaticCopyIsMadeOncePerDayKey) {
  store::insert_word(db(), sample_word("w_1", "apple"));
  Json first = create(" 2024-05-01Z", 1, false);
  EXPECT_EQ(first.begin().key(), "fileName");  // key order: fileName, createdAt, size
  EXPECT_EQ(first["fileName"], "quillpad-backup-2024-05-01.sqlite3");
  fs::path file = folder() / "quillpad-backup-2024-05-01.sqlite3";
  EXPECT_EQ(first["size"], fs::file_size(file));
  EXPECT_GT(first["createdAt"].get<int64_t>(), 0);

  // The copy is a whole database of its own.
  {
    sqlite::Connection copy = store::open_database(file.string());
    EXPECT_EQ(query_int(copy, "SELECT COUNT(*) FROM words"), 1);
  }
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));

  // A later request of the same day answers the file as it is.
  set_modified(file, kMay1);
  std::vector<char> before(fs::file_size(file));
  std::ifstream(file, std::ios::binary).read(before.data(), before.size());
  store::insert_word(db(), sample_word("w_2", "pear"));
  Json second = create("2024-05-01", 2, false);
  EXPECT_EQ(second["fileName"], first["fileName"]);
  EXPECT_EQ(second["createdAt"], kMay1);
  EXPECT_EQ(second["size"], first["size"]);
  std::vector<char> after(fs::file_size(file));
  std::ifstream(file, std::ios::binary).read(after.data(), after.size());
  EXPECT_EQ(after, before);
}

TEST_F(Backups, AManualCopyCarriesItsTime) {
  Json info = create("2024-05-01", 1714550400123, true);
  EXPECT_EQ(info["fileName"], "quillpad-backup-2024-05-01-1714550400123.sqlite3");
  EXPECT_TRUE(fs::is_regular_file(folder() / "quillpad-backup-2024-05-01-1714550400123.sqlite3"));
  // The same name again answers the existing file.
  EXPECT_EQ(create("2024-05-01", 1714550400123, true), info);
}

TEST_F(Backups, AnInvalidDayKeyCreatesNothing) {
  for (const char* day_key : {"2024/05/01", "2024-05-01T08:00", ""}) {
    EXPECT_EQ(error("create_backup", {{"dayKey", day_key}, {"now", 1}, {"manual", true}}),
              kInvalidDayKeyMessage);
  }
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(Backups, FileSystemAndDatabaseFailuresPassOnTheirOwnText) {
  // A file where the folder belongs.
  write_file(folder());
  std::string text =
      error("create_backup", {{"dayKey", "2024-05-01"}, {"now", 1}, {"manual", false}});
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text, kInvalidDayKeyMessage);
  fs::remove(folder());

  // A target whose metadata cannot be read counts as absent; the copy then
  // meets the existing file and SQLite's own text comes back. Nothing is
  // pruned after a failed copy.
  create("2024-05-20", 1, false);
  fs::path target = folder() / "quillpad-backup-2024-05-20.sqlite3";
  uintmax_t size = fs::file_size(target);
  for (int day = 2; day <= 15; ++day) old_automatic(day);
  FaultyFiles files;
  files.unstatable = {target};
  Answer answer = create_on(files, "2024-05-20", 2, false);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "output file already exists");
  EXPECT_EQ(fs::file_size(target), size);
  EXPECT_TRUE(files.removed.empty());
  EXPECT_EQ(names_in_folder().size(), 15u);
}

TEST_F(Backups, PruningKeepsTheTwelveNewestAutomaticCopies) {
  for (int day = 1; day <= 14; ++day) old_automatic(day);
  // Manual and safety copies are never pruned, however old.
  for (const char* name :
       {"quillpad-backup-2024-04-01-1.sqlite3", "quillpad-backup-2024-04-02-2.sqlite3",
        "quillpad-backup-2024-04-03-3-pre-restore.sqlite3"}) {
    write_file(folder() / name);
    set_modified(folder() / name, 0);
  }

  create("2024-05-30", 99, true);  // a manual copy prunes too
  std::set<std::string> names = names_in_folder();
  EXPECT_EQ(names.size(), 12u + 3u + 1u);
  EXPECT_FALSE(names.contains("quillpad-backup-2024-05-01.sqlite3"));
  EXPECT_FALSE(names.contains("quillpad-backup-2024-05-02.sqlite3"));
  EXPECT_TRUE(names.contains("quillpad-backup-2024-05-03.sqlite3"));
  EXPECT_TRUE(names.contains("quillpad-backup-2024-04-03-3-pre-restore.sqlite3"));

  // A new automatic copy is the newest: the oldest remaining one goes.
  create("2024-05-30", 100, false);
  names = names_in_folder();
  EXPECT_FALSE(names.contains("quillpad-backup-2024-05-03.sqlite3"));
  EXPECT_TRUE(names.contains("quillpad-backup-2024-05-30.sqlite3"));
  EXPECT_EQ(names.size(), 12u + 3u + 1u);
}

TEST_F(Backups, PruningBreaksEqualTimesByNameAndPassesOverStuckFiles) {
  for (int day = 1; day <= 13; ++day) old_automatic(day);
  // Day 13 gets day 1's time: of the two, day 1's name sorts first and goes.
  set_modified(old_automatic(13), kMay1);
  FaultyFiles files;
  ASSERT_TRUE(create_on(files, "2024-05-01", 1, false).ok);
  EXPECT_EQ(files.removed, std::vector<fs::path>{folder() / "quillpad-backup-2024-05-01.sqlite3"});

  // A file that cannot be deleted stays, the next is tried, and the backup
  // still succeeds.
  old_automatic(13);  // back to its own day
  old_automatic(14);
  old_automatic(15);
  files.removed.clear();
  files.stuck = {folder() / "quillpad-backup-2024-05-02.sqlite3"};
  Answer answer = create_on(files, "2024-05-16", 1, true);
  EXPECT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(files.removed,
            (std::vector<fs::path>{folder() / "quillpad-backup-2024-05-02.sqlite3",
                                   folder() / "quillpad-backup-2024-05-03.sqlite3"}));
  EXPECT_TRUE(fs::exists(folder() / "quillpad-backup-2024-05-02.sqlite3"));
  EXPECT_FALSE(fs::exists(folder() / "quillpad-backup-2024-05-03.sqlite3"));
  EXPECT_EQ(errors.str(), "");
}

TEST_F(Backups, APruningThatCannotListWritesOneLineAndTheBackupStands) {
  FaultyFiles files;
  files.list_error = "Permission denied";
  Answer answer = create_on(files, "2024-05-01", 1, false);
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text)["fileName"], "quillpad-backup-2024-05-01.sqlite3");
  EXPECT_EQ(errors.str(), "清理旧备份失败：Permission denied\n");

  // The listing command answers the same failure as its own.
  Answer listed = list_backups(db_state().path, files);
  EXPECT_FALSE(listed.ok);
  EXPECT_EQ(listed.text, "Permission denied");
}

TEST_F(Backups, ListingWithoutAFolderIsEmptyAndCreatesNone) {
  EXPECT_EQ(ok("list_backups", Json::object()), Json::array());
  EXPECT_FALSE(fs::exists(folder()));
  create("2024-05-01", 1, false);
  EXPECT_EQ(listed_names(), std::vector<std::string>{"quillpad-backup-2024-05-01.sqlite3"});
}

TEST_F(Backups, ListingShowsEveryBackupNameNewestFirst) {
  fs::create_directories(folder());
  struct File {
    std::string name;
    int64_t modified;
  };
  const File files[] = {
      {"quillpad-backup-2024-05-01.sqlite3", kMay1},
      {"quillpad-backup-2024-05-01-9.sqlite3", kMay1 + kDay},  // newer manual first
      {"quillpad-backup-2024-05-02.sqlite3", kMay1 + 2 * kDay},
      {"quillpad-backup-zz.sqlite3", kMay1 + 2 * kDay},  // equal time: the later name first
      {"quillpad-backup-\xFF.sqlite3", kMay1 - kDay},    // not UTF-8: shown with U+FFFD
      {"quillpad-backup-old.sqlite3", -5000},            // before 1970: createdAt 0
      // Not backups.
      {"quillpad-backup-2024-05-03.SQLITE3", kMay1},
      {"other-2024-05-03.sqlite3", kMay1},
      {"quillpad-backup-2024-05-03.sqlite3-wal", kMay1},
  };
  for (const File& f : files) {
    write_file(folder() / f.name);
    set_modified(folder() / f.name, f.modified);
  }
  // A link to nothing cannot be read and is left out; a folder with a
  // backup's name is listed.
  fs::create_symlink(folder() / "missing", folder() / "quillpad-backup-dangling.sqlite3");
  fs::create_directory(folder() / "quillpad-backup-folder.sqlite3");
  set_modified(folder() / "quillpad-backup-folder.sqlite3", kMay1 - 2 * kDay);

  Json listed = ok("list_backups", Json::object());
  std::vector<std::string> names;
  for (const Json& info : listed) names.push_back(info["fileName"]);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "quillpad-backup-zz.sqlite3",
                       "quillpad-backup-2024-05-02.sqlite3",
                       "quillpad-backup-2024-05-01-9.sqlite3",
                       "quillpad-backup-2024-05-01.sqlite3",
                       "quillpad-backup-\xEF\xBF\xBD.sqlite3",
                       "quillpad-backup-folder.sqlite3",
                       "quillpad-backup-old.sqlite3",
                   }));
  EXPECT_EQ(listed[0]["createdAt"], kMay1 + 2 * kDay);
  EXPECT_EQ(listed[0]["size"], 1);
  EXPECT_EQ(listed[6]["createdAt"], 0);
}

TEST_F(Backups, AnUnreadableEntryIsLeftOutAndTheListingGoesOn) {
  for (int day = 1; day <= 3; ++day) old_automatic(day);
  FaultyFiles files;
  files.unreadable_after = 1;
  Answer listed = list_backups(db_state().path, files);
  ASSERT_TRUE(listed.ok) << listed.text;
  EXPECT_EQ(Json::parse(listed.text).size(), 3u);
}

TEST_F(Backups, FileSystemTextsCarryTheSystemErrorNumber) {
  write_file(fs::path(db_state().path).parent_path() / "blocker");
  BackupFiles& files = system_files();
  EXPECT_EQ(files.create_folder(fs::path(db_state().path).parent_path() / "blocker" / "backups"),
            "Not a directory (os error 20)");
  FileStat st;
  EXPECT_EQ(files.stat(folder() / "none", st), "No such file or directory (os error 2)");
  std::unique_ptr<FolderListing> listing;
  EXPECT_EQ(files.open_listing(folder() / "none", listing),
            "No such file or directory (os error 2)");
}

TEST_F(Backups, APartialCopyLeftByAKillIsNeverABackupAndTheNextBackupClearsIt) {
  store::insert_word(db(), sample_word("w_1", "apple"));
  fs::create_directories(folder());
  // What a copy killed half-way leaves: the partial file and its journal.
  write_file(folder() / "quillpad-backup-2024-05-01.sqlite3.partial", std::string(4096, 'x'));
  write_file(folder() / "quillpad-backup-2024-05-01.sqlite3.partial-journal", "j");
  write_file(folder() / "quillpad-backup-2024-04-30-5.sqlite3.partial", "x");
  write_file(folder() / "quillpad-backup-2024-04-30-6-pre-restore.sqlite3.partial-journal", "j");
  // The learner's own copy, whose name merely looks like a partial one.
  const std::string keep = "quillpad-backup-keep.sqlite3.partial.sqlite3";
  write_file(folder() / keep, "mine");
  EXPECT_EQ(listed_names(), std::vector<std::string>{keep});

  Json made = create("2024-05-01", 1, false);
  EXPECT_EQ(names_in_folder(), (std::set<std::string>{"quillpad-backup-2024-05-01.sqlite3", keep}));
  EXPECT_EQ(read_file(folder() / keep), "mine");
  EXPECT_EQ(made["size"], fs::file_size(folder() / "quillpad-backup-2024-05-01.sqlite3"));
  sqlite::Connection copy =
      store::open_database((folder() / "quillpad-backup-2024-05-01.sqlite3").string());
  EXPECT_EQ(query_int(copy, "SELECT COUNT(*) FROM words"), 1);
}

TEST_F(Backups, CreatedAtIsTruncatedToTheMillisecond) {
  create("2024-05-01", 1, false);
  fs::path file = folder() / "quillpad-backup-2024-05-01.sqlite3";
  timespec times[2] = {{1714550400, 123'999'999}, {1714550400, 123'999'999}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(ok("list_backups", Json::object())[0]["createdAt"], 1714550400123);
}

TEST_F(Backups, PathsComeFromTheDatabasePathAlone) {
  EXPECT_EQ(ok("get_database_path", Json::object()), db_state().path);
  EXPECT_EQ(ok("get_backup_dir", Json::object()), folder().string());
  EXPECT_EQ(folder(), fs::path(db_state().path).parent_path() / "backups");
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_EQ(backup_dir("quillpad.sqlite3"), fs::path("backups"));
  EXPECT_EQ(path_text("/data/\xFFx/quillpad.sqlite3"), "/data/\xEF\xBF\xBDx/quillpad.sqlite3");
}

}  // namespace
}  // namespace quillpad::backup
