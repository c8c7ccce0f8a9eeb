/*
 * Builds backup file names from a checked day key and tests names by their shape. Every built name
 * is kBackupPrefix, a middle and kBackupSuffix, and check_day_key must pass a caller's day key
 * before it becomes a middle. The tests grow stricter in turn: is_backup_file_name accepts any
 * prefix-and-suffix name without separators, is_made_backup_name only the three built forms, and
 * is_automatic_backup_name only the single day form.
 */
#include "backup/backup_names.h"

namespace quillpad::backup {

namespace {

constexpr std::string_view kSafetyCopyMark = "-pre-restore";
constexpr std::string_view kPartialSuffix = ".partial";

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
  // "ab1234-56-78" keeps "1234-56-78", which has ten characters with dashes at 4 and 7 and is
  // accepted; "1234/56/78" keeps "12345678" and fails on its length.
  if (kept.size() != 10 || kept[4] != '-' || kept[7] != '-') return std::nullopt;
  return kept;
}

std::string automatic_backup_name(std::string_view day) { return backup_name(day); }

std::string manual_backup_name(std::string_view day, int64_t now) {
  // Day "1234-56-78" with now 99 gives "quillpad-backup-1234-56-78-99.sqlite3".
  return backup_name(std::string(day) + "-" + std::to_string(now));
}

std::string safety_copy_name(std::string_view day, int64_t now) {
  return backup_name(std::string(day) + "-" + std::to_string(now) + std::string(kSafetyCopyMark));
}

bool is_backup_file_name(std::string_view name) {
  return name.size() >= kBackupPrefix.size() && name.starts_with(kBackupPrefix) &&
         name.ends_with(kBackupSuffix) &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {

// A plain signed decimal as std::to_string writes an int64_t: no sign but
// "-", no leading zero, at most 19 digits.
bool is_plain_decimal(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.empty() || text.size() > 19) return false;
  // "0" passes, while "007" fails here and a lone "-" fails on the empty check above.
  if (text.size() > 1 && text[0] == '0') return false;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

// Exactly a name this program gives a backup: automatic, manual or safety
// copy, from a day key that check_day_key answers unchanged.
bool is_made_backup_name(std::string_view name) {
  if (!name.starts_with(kBackupPrefix) || !name.ends_with(kBackupSuffix)) return false;
  std::string_view middle =
      name.substr(kBackupPrefix.size(), name.size() - kBackupPrefix.size() - kBackupSuffix.size());
  // The first ten characters must all be digits or dashes, since check_day_key drops anything else
  // and the comparison would then fail.
  if (middle.size() < 10 || check_day_key(middle.substr(0, 10)) != middle.substr(0, 10)) {
    return false;
  }
  std::string_view rest = middle.substr(10);
  if (rest.empty()) return true;  // automatic
  if (!rest.starts_with('-')) return false;
  rest.remove_prefix(1);
  // "-99-pre-restore" leaves "99" once the dash and the mark are removed.
  if (rest.ends_with(kSafetyCopyMark)) rest.remove_suffix(kSafetyCopyMark.size());
  return is_plain_decimal(rest);
}

}  // namespace

std::string partial_copy_name(std::string_view name) {
  return std::string(name) + std::string(kPartialSuffix);
}

bool is_partial_copy_name(std::string_view name) {
  for (std::string_view companion : kPartialCompanions) {
    // The empty first entry is skipped because every name ends with it, and at most one companion
    // is stripped: "<made name>.partial-journal" loses "-journal", then ".partial".
    if (!companion.empty() && name.ends_with(companion)) {
      name.remove_suffix(companion.size());
      break;
    }
  }
  if (!name.ends_with(kPartialSuffix)) return false;
  name.remove_suffix(kPartialSuffix.size());
  return is_made_backup_name(name);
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
    // Positions 4 and 7 of the day must be dashes and all the others digits.
    if (dash ? day[i] != '-' : !is_ascii_digit(day[i])) return false;
  }
  return true;
}

}  // namespace quillpad::backup
