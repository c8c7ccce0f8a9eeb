// The export: the learner picks a file in the system's save dialog and the
// page's finished JSON text is written there. The dialog comes in through
// its seam (platform/save_dialog.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "contract/command.h"
#include "platform/save_dialog.h"

namespace quillpad::wordbook {

// Writes `content` as the whole file at `path`: into a new file beside it,
// made durable, then renamed over `path`, so a failed write never leaves a
// half file in place of a good one. An existing file keeps its permissions
// and is replaced only when the caller may write it; a link is followed to
// the file it names. What a killed export of the same file left beside it
// is removed first. Answers the system's error text on failure.
std::optional<std::string> write_file_replacing(const std::filesystem::path& path,
                                                std::string_view content);

// save_json_with_dialog: shows the dialog (one type "JSON" for "json", the
// proposed name) and waits; writes the content to the chosen file. Answers
// its path as text, null for a cancel or a dialog that cannot be shown, or
// the system's error text of a failed write.
Answer save_json_with_dialog(platform::SaveDialog& dialog, const std::string& default_name,
                             std::string_view content);

}  // namespace quillpad::wordbook
