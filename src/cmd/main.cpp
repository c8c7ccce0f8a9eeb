// quillpad-cmd: runs page commands through the real dispatch against the
// database in a data folder, without a window.
//
//   quillpad-cmd --data-dir DIR [--save-dialog-answer PATH|cancel]
//
// Reads one JSON object per line, {"cmd": NAME, "args": {...}} ("args" may
// be left out), and writes one line per call: {"ok": RESULT} or
// {"err": TEXT}. Asynchronous commands are awaited. A callback channel is
// passed as {"channel": N}; its messages are written as {"event": MESSAGE}
// lines before the call's own line. The folder is set up exactly as the
// program's setup hook does it.
//
// There is no window, so the save dialog is a stand-in: with
// --save-dialog-answer PATH every dialog answers as if the learner had typed
// PATH and confirmed (".json" is added to a name without an extension, as
// the real dialog does); with "cancel", or without the option, every dialog
// is cancelled.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "contract/command.h"
#include "contract/json_parse.h"
#include "contract/json_text.h"
#include "lib/dispatch.h"
#include "lib/setup.h"
#include "platform/fatal.h"
#include "platform/save_dialog.h"

namespace quillpad {
namespace {

std::mutex g_out_mutex;

void write_line(const std::string& line) {
  std::lock_guard lock(g_out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class LineChannel final : public Channel {
 public:
  bool send(std::string json_text) override {
    write_line("{\"event\": " + json_text + "}");
    return true;
  }
};

class RunnerHost final : public Host {
 public:
  void spawn(std::function<void()> task) override { std::thread(std::move(task)).detach(); }
  void spawn_blocking(std::function<void()> task) override {
    std::thread(std::move(task)).detach();
  }
  std::shared_ptr<Channel> channel_from(const Json& marker) override {
    if (!marker.is_object() || marker.size() != 1 || !marker.contains("channel")) return nullptr;
    return std::make_shared<LineChannel>();
  }
};

std::string error_line(std::string_view text) {
  std::string line = "{\"err\": ";
  json_text::append_string(line, text);
  line += '}';
  return line;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skip_space(std::string_view text, size_t pos) {
  while (pos < text.size() && is_space(text[pos])) ++pos;
  return pos;
}

// From an opening quote to just past its closing quote.
size_t skip_string(std::string_view text, size_t pos) {
  for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
    if (text[pos] == '\\') ++pos;
  }
  return pos + 1;
}

// Just past the value that starts at `pos`, in text already checked to be
// JSON. Nesting is counted, not recursed into, so any depth is fine.
size_t skip_value(std::string_view text, size_t pos) {
  size_t depth = 0;
  do {
    pos = skip_space(text, pos);
    char c = text[pos];
    if (c == '"') {
      pos = skip_string(text, pos);
    } else if (c == '{' || c == '[') {
      ++depth, ++pos;
    } else if (c == '}' || c == ']') {
      --depth, ++pos;
    } else if (c == ',' || c == ':') {
      ++pos;
    } else {
      while (pos < text.size() && !is_space(text[pos]) && text[pos] != ',' && text[pos] != ']' &&
             text[pos] != '}') {
        ++pos;
      }
    }
  } while (depth > 0);
  return pos;
}

// The members "cmd" and "args" of a call line as their raw text (the last
// of a repeated key wins). Nothing when the line is not one JSON object.
struct RawCall {
  std::optional<std::string_view> cmd;
  std::optional<std::string_view> args;
};

std::optional<RawCall> split_call(std::string_view line) {
  if (!is_json_text(line)) return std::nullopt;
  size_t pos = skip_space(line, 0);
  if (line[pos] != '{') return std::nullopt;
  RawCall call;
  pos = skip_space(line, pos + 1);
  while (line[pos] != '}') {
    size_t key_end = skip_string(line, pos);
    std::string key = Json::parse(line.substr(pos, key_end - pos)).get<std::string>();
    size_t value_start = skip_space(line, skip_space(line, key_end) + 1);  // past the ':'
    size_t value_end = skip_value(line, value_start);
    std::string_view value = line.substr(value_start, value_end - value_start);
    if (key == "cmd") call.cmd = value;
    if (key == "args") call.args = value;
    pos = skip_space(line, value_end);
    if (line[pos] == ',') pos = skip_space(line, pos + 1);
  }
  return call;
}

// The call's argument text goes to the dispatch exactly as it came; the
// argument reader there judges it.
std::string run_line(const Services& services, Host& host, const std::string& line) {
  std::optional<RawCall> call = split_call(line);
  Json name_value = call && call->cmd ? parse_outside_json(*call->cmd) : Json();
  if (!name_value.is_string()) {
    return error_line("quillpad-cmd: expected {\"cmd\": NAME, \"args\": {...}}");
  }
  std::string name = name_value.get<std::string>();
  std::string_view args = call->args.value_or("{}");

  std::promise<Answer> answer;
  std::future<Answer> pending = answer.get_future();
  bool known = dispatch_command(services, host, name, args,
                                [&answer](Answer result) { answer.set_value(std::move(result)); });
  if (!known) return error_line(command_not_found(name));
  Answer result = pending.get();
  return result.ok ? "{\"ok\": " + result.text + "}" : error_line(result.text);
}

int run(int argc, char** argv) {
  std::string data_dir;
  std::optional<std::filesystem::path> typed;  // the save dialog's answer; none: cancel
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (arg == "--save-dialog-answer" && i + 1 < argc) {
      std::string answer = argv[++i];
      typed = answer == "cancel" ? std::nullopt : std::optional<std::filesystem::path>(answer);
    } else {
      data_dir.clear();
      break;
    }
  }
  if (data_dir.empty()) {
    std::fputs("usage: quillpad-cmd --data-dir DIR [--save-dialog-answer PATH|cancel]\n", stderr);
    return 2;
  }
  platform::install_terminate_handler();
  static platform::AnsweringSaveDialog save_dialog(typed);
  const Services& services = run_setup_hook_in(data_dir, save_dialog);

  RunnerHost host;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    write_line(run_line(services, host, line));
  }
  return 0;
}

}  // namespace
}  // namespace quillpad

int main(int argc, char** argv) {
  int code = quillpad::run(argc, argv);
  std::fflush(stdout);
  // No static destructors: the services live for the whole process.
  std::_Exit(code);
}
