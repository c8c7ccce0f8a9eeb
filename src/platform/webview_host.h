// The window "main" with its web view (GTK 3 + WebKitGTK): the app-origin
// custom scheme answered from the embedded page, the host bridge, and the
// refusal of every navigation away from the app origin and of new windows.
// Main thread only, after gtk_init.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/command.h"
#include "platform/bridge_channels.h"

namespace quillpad {

struct SchemeReply {
  std::string body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct WebviewOptions {
  std::string title;
  int width = 0, height = 0, min_width = 0, min_height = 0;
  std::string scheme;       // "quillpad"
  std::string origin;       // "quillpad://localhost"
  std::string start_url;    // a URL of the origin
  std::string data_dir;     // where WebKit keeps local storage and caches
  std::string user_script;   // the bridge object, in the page's own world
  std::string relay_script;  // the bridge's script world: handler and key
  std::string bridge_key;
  std::string icon_png;     // empty: no icon of our own
  std::string app_name, app_version;
  bool automation = false;  // only when started by WebKitWebDriver
  // Answers one request of the page; nothing fails the request.
  std::function<std::optional<SchemeReply>(std::string_view uri)> serve;
  // One accepted page call; `resolve` may be called from any thread.
  std::function<void(const std::string& command, std::string_view args_json, Resolver resolve)> on_call;
  // The window was closed: the process should end.
  std::function<void()> on_close;
};

class WebviewWindow {
 public:
  explicit WebviewWindow(WebviewOptions options);
  ~WebviewWindow();
  WebviewWindow(const WebviewWindow&) = delete;
  WebviewWindow& operator=(const WebviewWindow&) = delete;

  // Unminimise, show, focus, in that order.
  void present();

  // The bridge's channels of the current page (thread-safe).
  std::shared_ptr<Channel> channel_from(const Json& marker);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillpad
