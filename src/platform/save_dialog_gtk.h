// The save-file dialog over GTK: GtkFileChooserNative in save mode. It is
// shown from the main loop; choose() waits on its own thread for the answer,
// so the main loop keeps serving the window and the page's calls meanwhile.
#pragma once

#include "platform/save_dialog.h"

namespace quillpad::platform {

class GtkSaveDialog final : public SaveDialog {
 public:
  std::optional<std::filesystem::path> choose(const SaveRequest& request) override;
};

}  // namespace quillpad::platform
