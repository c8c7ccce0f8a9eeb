#include "backup/backup_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "backup/backup_names.h"
#include "contract/json_text.h"

namespace quillpad::backup {

namespace fs = std::filesystem;

void append_backup_info(std::string& out, const BackupInfo& info) {
  out += "{\"fileName\":";
  json_text::append_string(out, info.file_name);
  out += ",\"createdAt\":";
  json_text::append_int(out, info.created_at);
  out += ",\"size\":";
  out += std::to_string(info.size);
  out += '}';
}

std::string backup_info_json(const BackupInfo& info) {
  std::string out;
  append_backup_info(out, info);
  return out;
}

std::string backup_list_json(const std::vector<BackupInfo>& infos) {
  std::string out = "[";
  for (size_t i = 0; i < infos.size(); ++i) {
    if (i > 0) out += ',';
    append_backup_info(out, infos[i]);
  }
  out += ']';
  return out;
}

std::optional<std::string> BackupFiles::stat(const fs::path& path, FileStat& out) {
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::generic_category().message(errno);
  out.modified_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  out.size = static_cast<uint64_t>(st.st_size);
  return std::nullopt;
}

std::optional<std::string> BackupFiles::create_folder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return ec.message();
  return std::nullopt;
}

std::optional<std::string> BackupFiles::list_names(const fs::path& folder,
                                                   std::vector<std::string>& names) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return ec.message();
  // A failing step ends the walk; what was read so far is listed.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().native());
  }
  return std::nullopt;
}

bool BackupFiles::remove(const fs::path& path) {
  std::error_code ec;
  return fs::remove(path, ec) && !ec;
}

BackupFiles& system_files() {
  static BackupFiles files;
  return files;
}

fs::path backup_dir(const std::string& database_path) {
  return fs::path(database_path).parent_path() / "backups";
}

std::string path_text(const fs::path& path) { return json_text::to_valid_utf8(path.native()); }

std::optional<std::string> backup_info_from_path(BackupFiles& files, const fs::path& path,
                                                 BackupInfo& out) {
  FileStat st;
  if (auto error = files.stat(path, st)) return error;
  // A time before 1970 counts as 0.
  out.file_name = path_text(path.filename());
  out.created_at = std::max<int64_t>(st.modified_ms, 0);
  out.size = st.size;
  return std::nullopt;
}

std::optional<std::string> scan_backups(BackupFiles& files, const fs::path& folder,
                                        std::vector<BackupInfo>& out) {
  FileStat folder_stat;
  if (files.stat(folder, folder_stat)) return std::nullopt;  // no folder yet: nothing to list
  std::vector<std::string> names;
  if (auto error = files.list_names(folder, names)) return error;
  std::vector<BackupInfo> found;
  for (const std::string& name : names) {
    if (!is_backup_file_name(json_text::to_valid_utf8(name))) continue;
    BackupInfo info;
    if (!backup_info_from_path(files, folder / name, info)) found.push_back(std::move(info));
  }
  std::stable_sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
    if (a.created_at != b.created_at) return a.created_at > b.created_at;
    return a.file_name > b.file_name;
  });
  out = std::move(found);
  return std::nullopt;
}

}  // namespace quillpad::backup
