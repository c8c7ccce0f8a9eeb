// Reading wide outside JSON: one object of many members through the
// argument reader (a named key looked up) and through the chat service's
// error-detail reader (the message found), beside the floor measured in the
// same run: a parse of the same text into a tree that keeps no member order
// (sorted members), built and released.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/chat_commands.h"
#include "command_bench_support.h"
#include "contract/args.h"

namespace quillpad::bench {
namespace {

template <class Run>
double median_seconds(int runs, Run run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(seconds_since(start));
  }
  return median(std::move(times));
}

// `members` numbered members, then the ones the readers look for, last.
std::string wide_object(int members, const char* tail) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    text += '"';
    text += std::to_string(1000000 + i).substr(1);
    text += "\":1,";
  }
  return text + tail + "}";
}

void measure(int members, int runs) {
  const std::string args = wide_object(members, R"("key":"k","value":"v","now":1)");
  const std::string body = wide_object(members, R"("error":{"message":"overloaded"})");
  volatile std::size_t sink = 0;

  double floor = median_seconds(runs, [&] { sink = sink + nlohmann::json::parse(args).size(); });
  double arguments = median_seconds(runs, [&] {
    Args read("set_setting", args);
    sink = sink + read.text("key").size() + read.text("value").size();
    if (!read.ok()) std::abort();
  });
  double detail = median_seconds(runs, [&] {
    std::string message = ai::error_detail(body);
    if (message != "overloaded") std::abort();
    sink = sink + message.size();
  });
  std::printf("%d members, %.1f MB, median of %d runs:\n", members, args.size() / 1e6, runs);
  std::printf("  unordered parse (yardstick)   %9.1f ms\n", floor * 1e3);
  std::printf("  argument reader               %9.1f ms   %.2fx\n", arguments * 1e3, arguments / floor);
  std::printf("  error-detail reader           %9.1f ms   %.2fx\n", detail * 1e3, detail / floor);
}

}  // namespace
}  // namespace quillpad::bench

int main() {
  quillpad::bench::measure(256000, 9);
  quillpad::bench::measure(2900000, 3);  // about the 32 MB a chat body may hold
  return 0;
}
