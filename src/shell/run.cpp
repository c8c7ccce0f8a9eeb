#include "shell/run.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <variant>

#include "contract/command.h"
#include "lib/dispatch.h"
#include "lib/setup.h"
#include "platform/app_dirs.h"
#include "platform/bridge_key.h"
#include "platform/fatal.h"
#include "platform/save_dialog_gtk.h"
#include "platform/shell_pools.h"
#include "platform/single_instance.h"
#include "platform/webview_host.h"
#include "shell/app_context.h"
#include "shell/bridge_script.h"

namespace quillpad {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The window "main"; created on the loop's first turn, never destroyed.
WebviewWindow* g_main_window = nullptr;

class ShellHost final : public Host {
 public:
  void spawn(std::function<void()> task) override { worker_pool().submit(std::move(task)); }
  void spawn_blocking(std::function<void()> task) override { blocking_pool().submit(std::move(task)); }
  std::shared_ptr<Channel> channel_from(const Json& marker) override {
    return g_main_window != nullptr ? g_main_window->channel_from(marker) : nullptr;
  }
};

std::vector<std::string> command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string working_folder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// Automation is allowed only when WebKitWebDriver started the program: it
// passes the inspector address in the environment, and the session asks for
// automation on the command line. A normal start has neither.
bool started_by_webdriver(const std::vector<std::string>& args) {
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  if (inspector == nullptr || inspector[0] == '\0') return false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--automation") return true;
  }
  return false;
}

// Built on a short-lived thread with an 8 MiB stack.
AppContext build_context_on_big_stack() {
  struct Job {
    std::optional<AppContext> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        static_cast<Job*>(data)->result = build_app_context();
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) platform::fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

// WebKit's website data (the page's local storage) in a fixed folder under
// the application data folder, so that it survives versions. When there is
// no data folder the setup hook fails right after the window exists.
std::string webview_data_dir() {
  auto dir = platform::app_data_dir();
  if (const auto* path = std::get_if<std::filesystem::path>(&dir)) return (*path / "webview").string();
  return {};
}

struct Shell {
  std::string key;
  AppContext context;
  SingleInstance instance;
  bool automation = false;
  ShellHost host;
  platform::GtkSaveDialog save_dialog;
  // Made by the setup hook on the loop's first turn, before any page call is
  // served; kept for the process's life.
  const Services* services = nullptr;
};

WebviewOptions window_options(Shell& shell) {
  const WindowConfig& w = shell.context.window;
  WebviewOptions o;
  o.title = w.title;
  o.width = w.width;
  o.height = w.height;
  o.min_width = w.min_width;
  o.min_height = w.min_height;
  o.scheme = kAppScheme;
  o.origin = kAppOrigin;
  o.start_url = std::string(kAppOrigin) + "/" + std::string(w.page);
  o.data_dir = webview_data_dir();
  o.user_script = bridge_script();
  o.relay_script = bridge_relay_script(shell.key);
  o.bridge_key = shell.key;
  o.icon_png = shell.context.icon_png;
  o.app_name = kProductName;
  o.app_version = kVersion;
  o.automation = shell.automation;
  const AppContext* context = &shell.context;
  o.serve = [context](std::string_view uri) -> std::optional<SchemeReply> {
    std::optional<AssetResponse> asset = serve_asset(*context, uri);
    if (!asset) return std::nullopt;
    SchemeReply reply{std::move(asset->body), std::string(asset->content_type), {}};
    if (asset->carries_policy) reply.headers.emplace_back("Content-Security-Policy", context->policy_header);
    return reply;
  };
  Shell* calls = &shell;
  o.on_call = [calls](const std::string& command, std::string_view args_json, Resolver resolve) {
    if (!dispatch_command(*calls->services, calls->host, command, args_json, resolve)) {
      resolve(Answer::error(command_not_found(command)));
    }
  };
  o.on_close = [] { std::_Exit(0); };
  return o;
}

gboolean first_turn(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  g_main_window = new WebviewWindow(window_options(*shell));
  // Page calls wait in the main loop's queue until the hook has returned.
  shell->services = &run_setup_hook(shell->save_dialog);
  shell->instance.listen([](HandOver hand_over) { focus_main_window(hand_over.args, hand_over.cwd); });
  return G_SOURCE_REMOVE;
}

}  // namespace

void focus_main_window(const std::vector<std::string>&, const std::string&) {
  if (g_main_window == nullptr) return;
  g_main_window->present();
}

void run() {
  // Lives for the whole process; never freed (the process ends with _Exit).
  auto* shell = new Shell();
  shell->key = make_bridge_key();
  std::vector<std::string> args = command_line();
  shell->automation = started_by_webdriver(args);
  shell->context = build_context_on_big_stack();

  // Another instance of this user takes over here, before any window,
  // database file or thread of this process exists.
  HandOver mine{args.empty() ? args : std::vector<std::string>(args.begin() + 1, args.end()), working_folder()};
  shell->instance = SingleInstance::claim(kIdentifier, mine);
  if (shell->instance.role() == SingleInstance::Role::kHandedOver) std::_Exit(0);

  if (!gtk_init_check(nullptr, nullptr)) platform::fatal("failed to run Quillpad: cannot open the display");
  g_set_prgname("quillpad");
  g_set_application_name(std::string(kProductName).c_str());
  g_idle_add(first_turn, shell);
  gtk_main();
  std::_Exit(0);
}

}  // namespace quillpad
