/*
 * Reads the export command's two text arguments and answers a rejection if either is bad.
 * Otherwise it hands the dialog and the write to the blocking pool, which calls resolve.
 */
#include "wordbook/export_handlers.h"

#include "wordbook/export_file.h"

namespace quillpad::handlers {

void export_json_file(CommandCall& call, Resolver resolve) {
  auto default_name = call.args.text("defaultName");
  auto content = call.args.text("content");
  if (!call.args.ok()) {
    resolve(call.args.rejection());
    return;
  }
  platform::SaveDialog& dialog = call.services.save_file_dialog();
  // The task owns moved copies of both texts and of resolve, since it may run after this function
  // returns.
  call.host.spawn_blocking([&dialog, default_name = std::move(default_name),
                            content = std::move(content), resolve = std::move(resolve)] {
    resolve(wordbook::save_json_with_dialog(dialog, default_name, content));
  });
}

}  // namespace quillpad::handlers
