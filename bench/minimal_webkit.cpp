// The yardstick for the desktop benchmark: the smallest WebKitGTK program that
// does what the shell does at start — one window, one page with one module
// script from a custom scheme, and a script-message handler with reply that
// answers at once through the same reply mechanism as the shell: the page
// sends JSON text, the handler reads it as a string and replies with a JSON
// answer made from bytes, and the page parses it. It paints the way the
// program does (without OpenGL where the only GL is a software renderer), so
// both are weighed alike. Built and run only by shell_bench.mjs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gl_devices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>minimal</title>"
    "<script type=\"module\" src=\"/main.js\"></script></head><body><div id=\"root\"></div></body></html>";
const char kScript[] =
    "const handler = window.webkit.messageHandlers.minimal;"
    "window.minimalInvoke = async (command, args = {}) => {"
    "  const answer = JSON.parse(await handler.postMessage(`key\\n${JSON.stringify(command)}\\n${JSON.stringify(args)}`));"
    "  if (answer.ok) return answer.value;"
    "  throw answer.error;"
    "};"
    "document.getElementById('root').textContent = 'ready';";

// A 100 ms silent mono 16-bit WAV at 44,100 Hz, the kind of file the
// program's sound effects are: the benchmark loads it into audio elements to
// weigh what the program's effect pools cost.
std::string silent_wav() {
  const std::uint32_t samples = 4410, data = samples * 2;
  std::string out = "RIFF";
  auto put = [&out](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(36 + data, 4);
  out += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
  out += "data";
  put(data, 4);
  out.append(data, '\0');
  return out;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path != nullptr && std::strncmp(path, "/tone", 5) == 0) {
    static const std::string wav = silent_wav();
    GInputStream* stream = g_memory_input_stream_new_from_data(wav.data(), static_cast<gssize>(wav.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(wav.size()), "audio/wav");
    g_object_unref(stream);
    return;
  }
  bool script = path != nullptr && std::strcmp(path, "/main.js") == 0;
  const char* body = script ? kScript : kPage;
  GInputStream* stream = g_memory_input_stream_new_from_data(body, static_cast<gssize>(std::strlen(body)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(body)),
                                   script ? "text/javascript" : "text/html");
  g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  gchar* raw = jsc_value_to_string(value);
  std::string envelope(raw);
  g_free(raw);
  // An empty list for every call, built and sent as the shell sends answers.
  std::string answer = envelope.empty() ? "{\"ok\":false,\"error\":\"empty\"}" : "{\"ok\":true,\"value\":[]}";
  GBytes* bytes = g_bytes_new(answer.data(), answer.size());
  JSCValue* text = jsc_value_new_string_from_bytes(jsc_value_get_context(value), bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply, text);
  g_object_unref(text);
  return TRUE;
}

WebKitWebView* g_view = nullptr;

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer) { return g_view; }

void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "minimal", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "minimal");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation), nullptr);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::minimal", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "minimal", nullptr);
  WebKitSettings* settings = webkit_settings_new();
  if (quillpad::paint_without_gl([](const char* name) { return std::getenv(name); },
                                 quillpad::egl_device_extensions)) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        content, "settings", settings, "is-controlled-by-automation", automation,
                                        nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1240, 860);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { std::_Exit(0); }), nullptr);
  g_signal_connect(g_view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { std::_Exit(0); }), nullptr);
  webkit_web_view_load_uri(g_view, "minimal://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
