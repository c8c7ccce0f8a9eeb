// quillpad-cmd: runs page commands through the real dispatch against the
// database in a data folder, without a window.
//
//   quillpad-cmd --data-dir DIR
//
// Reads one JSON object per line, {"cmd": NAME, "args": {...}} ("args" may
// be left out), and writes one line per call: {"ok": RESULT} or
// {"err": TEXT}. Asynchronous commands are awaited. A callback channel is
// passed as {"channel": N}; its messages are written as {"event": MESSAGE}
// lines before the call's own line. The folder is set up exactly as the
// program's setup hook does it.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "lib/command.h"
#include "lib/setup.h"
#include "platform/fatal.h"
#include "store/json_text.h"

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

std::string run_line(Host& host, const std::string& line) {
  Json call = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    return error_line("quillpad-cmd: expected {\"cmd\": NAME, \"args\": {...}}");
  }
  std::string name = call["cmd"].get<std::string>();
  std::string args = call.contains("args") ? call["args"].dump() : "{}";

  std::promise<Answer> answer;
  std::future<Answer> pending = answer.get_future();
  bool known = dispatch_command(host, name, args,
                                [&answer](Answer result) { answer.set_value(std::move(result)); });
  if (!known) return error_line(command_not_found(name));
  Answer result = pending.get();
  return result.ok ? "{\"ok\": " + result.text + "}" : error_line(result.text);
}

int run(int argc, char** argv) {
  std::string data_dir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      data_dir = argv[++i];
    } else {
      data_dir.clear();
      break;
    }
  }
  if (data_dir.empty()) {
    std::fputs("usage: quillpad-cmd --data-dir DIR\n", stderr);
    return 2;
  }
  platform::install_terminate_handler();
  run_setup_hook_in(data_dir);

  RunnerHost host;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    write_line(run_line(host, line));
  }
  return 0;
}

}  // namespace
}  // namespace quillpad

int main(int argc, char** argv) {
  int code = quillpad::run(argc, argv);
  std::fflush(stdout);
  // No static destructors: the shared objects live for the whole process.
  std::_Exit(code);
}
