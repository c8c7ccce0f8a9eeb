/*
 * Adds the default extension to a typed save path and tells when the renamed path needs a second
 * replace confirmation.
 */
#include "platform/save_dialog.h"

namespace quillpad::platform {

namespace fs = std::filesystem;

fs::path with_default_extension(const fs::path& typed, const std::string& extension) {
  // Only the last component counts: "notes" becomes "notes.json", while "notes.txt" and a path
  // ending in "/" stay as they are.
  if (typed.has_filename() && !typed.filename().has_extension()) {
    fs::path out = typed;
    out += "." + extension;
    return out;
  }
  return typed;
}

TypedChoice settle_typed_path(const fs::path& typed, const std::string& extension,
                              const std::function<bool(const fs::path&)>& exists) {
  fs::path path = with_default_extension(typed, extension);
  bool renamed = path != typed;
  // A kept name is never confirmed again, since the dialog already asked for it.
  return {path, renamed && exists(path)};
}

std::optional<fs::path> AnsweringSaveDialog::choose(const SaveRequest& request) {
  if (!typed_) return std::nullopt;
  return with_default_extension(*typed_, request.extension);
}

}  // namespace quillpad::platform
