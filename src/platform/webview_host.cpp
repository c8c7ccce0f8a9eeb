/*
 * Hosts the app's page in a GTK window with a WebKit view and connects that page to native code.
 * build sets up a web context that serves the app's own URI scheme through options.serve and
 * injects the page script plus a relay that alone can post to the bridge handler. It also keeps
 * navigation inside options.origin. A page call reaches on_call, is checked and passed to
 * options.on_call with a Resolver. The answer becomes JSON and goes through the MainQueue to
 * send_reply on the main thread, and channel messages reach the page through the same queue via
 * deliver.
 */
#include "platform/webview_host.h"

#include "platform/bridge_text.h"
#include "platform/gl_devices.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quillpad {

namespace {

// The script world of the bridge's message handler and relay.
constexpr char kBridgeWorld[] = "quillpad-bridge";

bool is_app_url(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// The answer as the bridge script reads it, in pure ASCII (see
// append_ascii_json): a list of thousands of words then crosses to the page
// as one-byte text, without a conversion to two-byte text on the way.
std::string answer_json(const Answer& answer) {
  // Errors are dumped as ASCII JSON, with invalid UTF-8 replaced instead of raising an error.
  if (!answer.ok) {
    return "{\"ok\":false,\"error\":" + Json(answer.text).dump(-1, ' ', true, Json::error_handler_t::replace) +
           "}";
  }
  static constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
  std::string out;
  // Room for the text plus half again for escapes, so light escaping needs no reallocation.
  out.reserve(kHead.size() + answer.text.size() + answer.text.size() / 2 + 1);
  out += kHead;
  append_ascii_json(out, answer.text);
  out += '}';
  return out;
}

using Clock = std::chrono::steady_clock;

// With QUILLPAD_BRIDGE_TRACE naming a file, one line per page call is
// appended to it: the command, its answer's size and where the native side's
// time went (the benchmarks read it; a normal start writes nothing).
std::FILE* trace_file() {
  // Opened once, in append mode, on the first call. Without the variable, or when the file cannot
  // be opened, tracing stays off.
  static std::FILE* file = [] {
    const char* path = std::getenv("QUILLPAD_BRIDGE_TRACE");
    return path != nullptr && path[0] != '\0' ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

double micros(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// A page call waiting for its answer; owned by the main thread.
struct PendingReply {
  // Held references: send_reply releases reply and context and then deletes the record.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string command;
  // received is set when on_call took the call, answered when the resolver ran, and written when
  // the answer's JSON was ready.
  Clock::time_point received;
  Clock::time_point answered;
  Clock::time_point written;
};

// Main thread only. It turns the JSON into a page string, returns it to the waiting call, writes
// the optional trace line and releases everything the pending record held.
void send_reply(PendingReply* pending, const std::string& json) {
  // From bytes, not from a C string: for ASCII text the engine then copies
  // the bytes as they are instead of widening them to two-byte characters.
  GBytes* bytes = g_bytes_new_static(json.data(), json.size());
  Clock::time_point start = Clock::now();
  JSCValue* value = jsc_value_new_string_from_bytes(pending->context, bytes);
  // The static bytes only borrow json's buffer, and the page string has been made from them
  // already, so they can go.
  g_bytes_unref(bytes);
  Clock::time_point made = Clock::now();
  webkit_script_message_reply_return_value(pending->reply, value);
  if (std::FILE* trace = trace_file()) {
    Clock::time_point sent = Clock::now();
    // The columns split the time into the command itself, building the JSON, waiting in the queue,
    // making the page string and returning it.
    std::fprintf(trace,
                 "%s bytes=%zu command_us=%.0f answer_text_us=%.0f queued_us=%.0f page_string_us=%.0f "
                 "reply_us=%.0f\n",
                 pending->command.c_str(), json.size(), micros(pending->received, pending->answered),
                 micros(pending->answered, pending->written), micros(pending->written, start),
                 micros(start, made), micros(made, sent));
    std::fflush(trace);
  }
  g_object_unref(value);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

void refuse(WebKitScriptMessageReply* reply) {
  // The page's call receives an error instead of a value.
  webkit_script_message_reply_return_error_message(reply, "bridge call refused");
}

}  // namespace

// State of one window, living as long as the WebviewWindow; its address is the user data of every
// signal handler and of the scheme handler.
struct WebviewWindow::Impl {
  // Member order matters here. queue is built before channels, which sends through it, and
  // main_thread records the constructing thread, which later decides how an answer is queued.
  explicit Impl(WebviewOptions opts)
      : options(std::move(opts)),
        queue([this] { g_idle_add(&Impl::drain, this); }),
        channels(queue, [this](const ChannelMessage& m) { deliver(m); }),
        main_thread(std::this_thread::get_id()) {}

  // One-shot idle source: the queue's wake callback adds a new one each time, and G_SOURCE_REMOVE
  // drops this one once the queue is drained.
  static gboolean drain(gpointer data) {
    static_cast<Impl*>(data)->queue.drain();
    return G_SOURCE_REMOVE;
  }

  // Main thread: one channel message to the page, the payload passed as data.
  void deliver(const ChannelMessage& message) {
    // The dictionary supplies the script's named arguments. Numbers go as doubles because the page
    // reads every number as one, and g_variant_dict_end hands the finished variant to the call.
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "id", "d", static_cast<double>(message.channel_id));
    g_variant_dict_insert(&dict, "index", "d", static_cast<double>(message.index));
    g_variant_dict_insert(&dict, "payload", "s", message.payload.c_str());
    static constexpr char kBody[] = "window.__quillpadDeliver(id, index, payload);";
    // Fire and forget: there is no callback, so a failure inside the page script is not seen here.
    webkit_web_view_call_async_javascript_function(view, kBody, -1, g_variant_dict_end(&dict), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
  }

  // Runs for each message the relay posts under "quillpad". Returning TRUE tells WebKit the reply
  // is handled, either refused at once or answered later by send_reply.
  static gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
    auto* self = static_cast<Impl*>(data);
    Clock::time_point received = Clock::now();
    const char* page_uri = webkit_web_view_get_uri(self->view);
    // Refuses anything but a string, and any call made while the view shows a page outside the app
    // origin.
    if (!jsc_value_is_string(value) || page_uri == nullptr || !is_app_url(page_uri, self->options.origin)) {
      refuse(reply);
      return TRUE;
    }
    // As bytes: the text as a C string would end at a NUL the page put in it.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string envelope(text == nullptr ? "" : text, text == nullptr ? 0 : size);
    g_bytes_unref(bytes);
    // The envelope must carry this window's bridge key; a malformed envelope or a wrong key is
    // refused.
    std::optional<BridgeCall> call = read_bridge_envelope(envelope, self->options.bridge_key);
    if (!call) {
      refuse(reply);
      return TRUE;
    }
    // Takes its own references to the reply and the script context so both stay alive until
    // send_reply.
    auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                     JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                     call->command, received, {}, {}};
    // The resolver may run on any thread. It times the call and builds the JSON where it runs, and
    // leaves only the reply itself to the main thread.
    Resolver resolve = [self, pending](Answer answer) {
      pending->answered = Clock::now();
      std::string json = answer_json(answer);
      pending->written = Clock::now();
      if (std::this_thread::get_id() == self->main_thread) {
        self->queue.run_after_queued([pending, &json] { send_reply(pending, json); });
      } else {
        // Behind every channel message the command sent before answering.
        self->queue.post([pending, json = std::move(json)] { send_reply(pending, json); });
      }
    };
    // The command handler owns the resolver and may answer at once or later.
    self->options.on_call(call->command, call->args, std::move(resolve));
    return TRUE;
  }

  // Serves the app scheme from options.serve; no reply ends the request with a not-found error.
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::optional<SchemeReply> reply = self->options.serve(webkit_uri_scheme_request_get_uri(request));
    if (!reply) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The body moves to the heap and the GBytes frees it when released, so the response reads it
    // without a copy.
    auto* body = new std::string(std::move(reply->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    // The response's content type is the media type without parameters, while the full value goes
    // in the Content-Type header. Example: "text/html; charset=utf-8" gives "text/html"; with no
    // ';', find gives npos and the whole value is kept.
    std::string mime = reply->content_type.substr(0, reply->content_type.find(';'));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", reply->content_type.c_str());
    for (const auto& [name, value] : reply->headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only this function's references are dropped here; the response has been handed to the
    // request.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // New-window actions are always refused and navigations are allowed only inside the app origin.
  // Any other decision gets WebKit's default because FALSE is returned.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri == nullptr || !is_app_url(uri, self->options.origin)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  // Returning no view refuses every request to open a new one.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Once a new document is committed, the channels are told the previous page is gone.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Impl*>(data)->channels.page_replaced();
  }

  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Impl*>(data)->view;
  }

  // For WebDriver, this names the application to the session and makes the session drive the
  // existing view instead of creating a new one.
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->options.app_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
  }

  // The web view asks to close (a WebDriver session ending): like closing
  // the window.
  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->options.on_close) self->options.on_close();
  }

  // Returning FALSE lets GTK go on to destroy the window after on_close has run.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->options.on_close) self->options.on_close();
    return FALSE;
  }

  void build() {
    // With a data folder, website data and a cache subfolder live under it; otherwise the context
    // uses its default data manager.
    if (options.data_dir.empty()) {
      context = webkit_web_context_new();
    } else {
      std::string cache_dir = options.data_dir + "/cache";
      WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
          "base-data-directory", options.data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
      context = webkit_web_context_new_with_website_data_manager(data);
      g_object_unref(data);
    }
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // The app scheme counts as secure and CORS-enabled before its handler is registered.
    webkit_security_manager_register_uri_scheme_as_secure(security, options.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options.scheme.c_str());
    webkit_web_context_register_uri_scheme(context, options.scheme.c_str(), &Impl::on_scheme_request, this,
                                           nullptr);
    if (options.automation) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    // The message handler lives in a script world of the bridge's own, and
    // only the relay injected into the app's main frame runs there: neither
    // the page's scripts nor any frame inside the page can post to it.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Both scripts go only into the top frame of pages under the app origin, at document start,
    // before the page's own scripts.
    std::string allowed = options.origin + "/*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        options.user_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        options.relay_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, relay);
    webkit_user_script_unref(relay);
    // The handler is tied to messages named "quillpad" posted in the bridge world.
    g_signal_connect(content, "script-message-with-reply-received::quillpad", G_CALLBACK(on_call), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "quillpad", kBridgeWorld);

    // Developer tools, windows opened by scripts and swipe navigation are off.
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-javascript", TRUE, "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically",
        FALSE, "enable-back-forward-navigation-gestures", FALSE, nullptr);
    // Hardware acceleration is turned off when paint_without_gl, reading the environment and the
    // EGL device extensions, asks to paint without GL.
    if (paint_without_gl([](const char* name) { return std::getenv(name); }, egl_device_extensions)) {
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    // The view keeps the context, content manager and settings; the content manager and settings
    // are released right after.
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        content, "settings", settings, "is-controlled-by-automation",
                                        options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
    GdkGeometry hints{};
    hints.min_width = options.min_width;
    hints.min_height = options.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    set_icon();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    // The start page is requested before the window is shown, and focus goes to the view so key
    // presses reach the page.
    webkit_web_view_load_uri(view, options.start_url.c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
  }

  void set_icon() {
    if (options.icon_png.empty()) return;
    // A missing or unreadable icon leaves the window without one. The pixbuf belongs to the
    // loader, which is released afterwards.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return;
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(options.icon_png.data()),
                                      options.icon_png.size(), nullptr) &&
              gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
      gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
    }
    g_object_unref(loader);
  }

  WebviewOptions options;
  MainQueue queue;
  BridgeChannels channels;
  std::thread::id main_thread;
  // Set by build.
  WebKitWebContext* context = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
};

// Builds the window at once on the constructing thread, which becomes main_thread for answers.
WebviewWindow::WebviewWindow(WebviewOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->build();
}

WebviewWindow::~WebviewWindow() = default;

// Brings the window back even when it is minimised or hidden, then raises it.
void WebviewWindow::present() {
  GtkWindow* window = GTK_WINDOW(impl_->window);
  gtk_window_deiconify(window);
  gtk_widget_show(impl_->window);
  gtk_window_present(window);
}

// Forwards to the window's channels; the marker comes from the page.
std::shared_ptr<Channel> WebviewWindow::channel_from(const Json& marker) {
  return impl_->channels.channel_from(marker);
}

}  // namespace quillpad
