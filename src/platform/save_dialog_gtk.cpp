/*
 * Shows GTK's native save chooser on the main loop while the calling thread waits on a future.
 * choose allocates a Pending and hands it to the main context, and show_chooser opens the chooser.
 * on_chooser_response settles the typed path; when the default extension renamed it onto an
 * existing file, ask_replace shows a confirmation whose cancel reopens the chooser. Each answer
 * ends in finish, which fulfils the promise and deletes the Pending.
 */
#include "platform/save_dialog_gtk.h"

#include <gtk/gtk.h>

#include <cctype>
#include <future>
#include <memory>
#include <system_error>

namespace quillpad::platform {

namespace fs = std::filesystem;

namespace {

// The confirmation for a file that exists under the name the default
// extension gave.
constexpr const char* kReplaceQuestion = "“%s”已存在。要替换它吗？";
constexpr const char* kReplaceDetail = "该文件已存在于“%s”中。替换将覆盖其内容。";
constexpr const char* kCancelLabel = "取消(_C)";
constexpr const char* kReplaceLabel = "替换(_R)";

// One open dialog, from its show on the main loop to its answer.
struct Pending {
  SaveRequest request;
  std::promise<std::optional<fs::path>> answer;
  // The chooser currently open, or null while the replace confirmation is showing; finish destroys
  // whichever chooser is still held.
  GtkFileChooserNative* chooser = nullptr;
};

// "*.json" in any letter case: "*.[Jj][Ss][Oo][Nn]".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // Letters become a two-case bracket and other characters stay: "tar.gz" gives
    // "*.[Tt][Aa][Rr].[Gg][Zz]".
    if (std::isalpha(static_cast<unsigned char>(c))) {
      pattern += '[';
      pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void finish(Pending* pending, std::optional<fs::path> path) {
  if (pending->chooser != nullptr) {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(pending->chooser));
    g_object_unref(pending->chooser);
  }
  // The promise is set before the Pending is deleted; after this the waiting thread returns, and
  // nothing may touch pending.
  pending->answer.set_value(std::move(path));
  delete pending;
}

void show_chooser(Pending* pending, const std::string& name);

bool file_exists(const fs::path& path) {
  std::error_code ec;
  // An error while checking counts as not existing, so no confirmation is asked.
  return fs::exists(path, ec);
}

void on_confirm_response(GtkDialog* confirm, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  auto* kept = static_cast<fs::path*>(g_object_get_data(G_OBJECT(confirm), "quillpad-path"));
  // Copied out first, because destroying the confirmation frees the path kept on it.
  fs::path path = *kept;
  gtk_widget_destroy(GTK_WIDGET(confirm));
  if (response == GTK_RESPONSE_ACCEPT) {
    finish(pending, path);
  } else {
    // Back to the chooser with the name as the default extension made it.
    show_chooser(pending, path.filename().string());
  }
}

void ask_replace(Pending* pending, const fs::path& path) {
  gchar* name = g_filename_display_basename(path.c_str());
  // Only the last folder name is shown, taken as the basename of the parent path.
  gchar* folder = g_filename_display_basename(path.parent_path().c_str());
  GtkWidget* confirm = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                              GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                              kReplaceQuestion, name);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(confirm), kReplaceDetail, folder);
  g_free(name);
  g_free(folder);
  gtk_dialog_add_button(GTK_DIALOG(confirm), kCancelLabel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(confirm), kReplaceLabel, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(confirm), GTK_RESPONSE_ACCEPT);
  // The confirmation owns this copy of the path and deletes it when it is destroyed.
  g_object_set_data_full(G_OBJECT(confirm), "quillpad-path", new fs::path(path),
                         [](gpointer p) { delete static_cast<fs::path*>(p); });
  g_signal_connect(confirm, "response", G_CALLBACK(on_confirm_response), pending);
  gtk_widget_show_all(confirm);
  gtk_window_present(GTK_WINDOW(confirm));
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (response != GTK_RESPONSE_ACCEPT) {
    finish(pending, std::nullopt);
    return;
  }
  gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (chosen == nullptr) {  // not a local file
    finish(pending, std::nullopt);
    return;
  }
  fs::path typed(chosen);
  g_free(chosen);
  // The chooser is closed here rather than in finish, so a confirmation never appears over it and
  // a reopened chooser is a new one.
  gtk_native_dialog_destroy(dialog);
  g_object_unref(pending->chooser);
  pending->chooser = nullptr;

  TypedChoice choice = settle_typed_path(typed, pending->request.extension, file_exists);
  if (choice.confirm_replace) {
    ask_replace(pending, choice.path);
  } else {
    finish(pending, choice.path);
  }
}

void show_chooser(Pending* pending, const std::string& name) {
  // No title of its own, no owner window, no start folder.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  pending->chooser = chooser;
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  // GTK itself confirms replacing the name as typed; only a path renamed by the default extension
  // goes through ask_replace.
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, pending->request.type_name.c_str());
  gtk_file_filter_add_pattern(filter, any_case_pattern(pending->request.extension).c_str());
  gtk_file_chooser_add_filter(files, filter);  // takes the floating reference
  gtk_file_chooser_set_current_name(files, name.c_str());
  // Not modal, so several exports can have their own dialogs open at once.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), FALSE);
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

gboolean show_on_main_loop(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  show_chooser(pending, pending->request.proposed_name);
  return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<fs::path> GtkSaveDialog::choose(const SaveRequest& request) {
  auto* pending = new Pending{request, {}, nullptr};
  std::future<std::optional<fs::path>> answer = pending->answer.get_future();
  // Shown and answered on the main loop; this thread only waits.
  g_main_context_invoke(nullptr, show_on_main_loop, pending);
  // Blocks until finish sets the answer; on the main thread this would never return, since the
  // main loop is what shows and answers the dialog.
  return answer.get();
}

}  // namespace quillpad::platform
