#include "backup/backup_names.h"

namespace quillpad::backup {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string backup_name(std::string_view middle) {
  std::string name(kBackupPrefix);
  name += middle;
  name += kBackupSuffix;
  return name;
}

}  // namespace

std::optional<std::string> check_day_key(std::string_view day_key) {
  // Bytes of multi-byte UTF-8 characters are never digits or "-", so
  // walking bytes drops exactly the characters that must go.
  std::string kept;
  for (char c : day_key) {
    if (is_ascii_digit(c) || c == '-') kept += c;
  }
  if (kept.size() != 10 || kept[4] != '-' || kept[7] != '-') return std::nullopt;
  return kept;
}

std::string automatic_backup_name(std::string_view day) { return backup_name(day); }

std::string manual_backup_name(std::string_view day, int64_t now) {
  return backup_name(std::string(day) + "-" + std::to_string(now));
}

std::string safety_copy_name(std::string_view day, int64_t now) {
  return backup_name(std::string(day) + "-" + std::to_string(now) + "-pre-restore");
}

bool is_backup_file_name(std::string_view name) {
  return name.size() >= kBackupPrefix.size() && name.starts_with(kBackupPrefix) &&
         name.ends_with(kBackupSuffix) &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {
constexpr std::string_view kPartialSuffix = ".partial";
}

std::string partial_copy_name(std::string_view name) {
  return std::string(name) + std::string(kPartialSuffix);
}

bool is_partial_copy_name(std::string_view name) {
  if (!name.starts_with(kBackupPrefix)) return false;
  std::string marker = std::string(kBackupSuffix) + std::string(kPartialSuffix);
  return name.find(marker) != std::string_view::npos;
}

bool is_automatic_backup_name(std::string_view name) {
  constexpr size_t kLength = kBackupPrefix.size() + 10 + kBackupSuffix.size();  // 34
  if (name.size() != kLength || !name.starts_with(kBackupPrefix) ||
      !name.ends_with(kBackupSuffix)) {
    return false;
  }
  std::string_view day = name.substr(kBackupPrefix.size(), 10);
  for (size_t i = 0; i < day.size(); ++i) {
    bool dash = i == 4 || i == 7;
    if (dash ? day[i] != '-' : !is_ascii_digit(day[i])) return false;
  }
  return true;
}

}  // namespace quillpad::backup
