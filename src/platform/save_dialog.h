// The system's save-file dialog, as the export command needs it: one file
// type, a proposed name, no start folder, no title of its own and no owner
// window. The command reaches it through this interface, so a test or the
// headless runner can put a fake in its place.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillpad::platform {

struct SaveRequest {
  std::string type_name;      // "JSON"
  std::string extension;      // "json": the filter and the default extension
  std::string proposed_name;  // put in the dialog's name field
};

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Shows the dialog and waits until it closes. Called off the main thread;
  // answers the chosen path (with the default extension added and an
  // existing file confirmed), or nothing for a cancel or a dialog that
  // cannot be shown. Several may be open at once.
  virtual std::optional<std::filesystem::path> choose(const SaveRequest& request) = 0;
};

// The path a typed name stands for: a name without an extension gets
// "." + extension; any other name is kept as typed.
std::filesystem::path with_default_extension(const std::filesystem::path& typed,
                                             const std::string& extension);

// What to do with the path the learner typed once the dialog accepted it.
// The dialog itself confirmed replacing the name as typed; when the default
// extension changes the name, a file under the new name must be confirmed
// again.
struct TypedChoice {
  std::filesystem::path path;
  bool confirm_replace = false;
};
TypedChoice settle_typed_path(const std::filesystem::path& typed, const std::string& extension,
                              const std::function<bool(const std::filesystem::path&)>& exists);

// A dialog that answers at once as if the learner had typed `typed` (and
// confirmed any replacement), or cancelled when `typed` is empty. The
// headless runner's stand-in for the real dialog.
class AnsweringSaveDialog final : public SaveDialog {
 public:
  explicit AnsweringSaveDialog(std::optional<std::filesystem::path> typed)
      : typed_(std::move(typed)) {}
  std::optional<std::filesystem::path> choose(const SaveRequest& request) override;

 private:
  std::optional<std::filesystem::path> typed_;
};

}  // namespace quillpad::platform
