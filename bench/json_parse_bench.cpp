// JSON reading speed for call messages: the positioned parse (parse_json_document, which places
// every top-level member) against the fast reader that the transports use (parse_json_in_order),
// on the same texts, in the same run. Prints the minimum and median nanoseconds per parse and the
// positioned parse's time relative to the fast one (above 1.0: the fast one is quicker). On a busy
// machine trust the minimum. Prints figures only; asserts nothing.
//
//   json_parse_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "src/web/json_reader.h"

namespace {

struct Sample {
  const char* name;
  std::string text;
};

std::vector<Sample> samples() {
  const std::string envelope_start =
      R"({"cmd":"plugin:event|unlisten","callback":3735928559,"error":1234567890,)"
      R"("options":{"customProtocolIpcBlocked":true},"payload":)";
  const std::string envelope_end = R"(,"__invokeKey":"0123456789abcdef0123456789abcdef"})";
  std::string listeners = "[";
  for (int i = 0; i < 100; ++i) {
    if (i > 0) listeners += ",";
    listeners += R"({"event":"window-resized","id":)" + std::to_string(4000000000u + i) +
                 R"(,"target":{"kind":"WebviewWindow","label":"main"},"handler":)" +
                 std::to_string(i * 7919) + "}";
  }
  listeners += "]";
  std::string bytes = "[";
  for (int i = 0; i < 16384; ++i) bytes += (i > 0 ? "," : "") + std::to_string(i % 256);
  bytes += "]";
  return {
      {"small call (unlisten)", envelope_start + R"({"event":"bench","eventId":4000000000})" + envelope_end},
      {"100 listeners, 9 KiB", envelope_start + listeners + envelope_end},
      {"16 KiB of bytes as numbers", envelope_start + bytes + envelope_end},
  };
}

// Nanoseconds per parse for each of the repetitions, each repetition long enough to time.
std::vector<double> time_parses(const std::string& text,
                                const std::function<bool(const std::string&)>& parse,
                                int repetitions) {
  const int per_repetition = std::max(1, static_cast<int>(2'000'000 / (text.size() + 64)));
  std::vector<double> figures;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < per_repetition; ++i) {
      if (!parse(text)) std::abort();  // the samples are valid JSON
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    figures.push_back(spent.count() / per_repetition);
  }
  std::sort(figures.begin(), figures.end());
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::printf("JSON reading of call messages, ns per parse: minimum / median of %d repetitions\n\n",
              repetitions);
  std::printf("%-28s %8s %22s %22s %10s\n", "message", "bytes", "positioned", "fast",
              "ratio");
  for (const Sample& sample : samples()) {
    const auto positioned = time_parses(
        sample.text, [](const std::string& t) { return vc::web::parse_json_document(t).has_value(); },
        repetitions);
    const auto fast = time_parses(
        sample.text, [](const std::string& t) { return vc::web::parse_json_in_order(t).has_value(); },
        repetitions);
    const double positioned_median = positioned[positioned.size() / 2];
    const double fast_median = fast[fast.size() / 2];
    std::printf("%-28s %8zu %10.0f / %9.0f %10.0f / %9.0f %9.2fx\n", sample.name,
                sample.text.size(), positioned.front(), positioned_median, fast.front(),
                fast_median, fast.front() > 0 ? positioned.front() / fast.front() : 0.0);
  }
  std::printf("\nratio: positioned minimum / fast minimum\n");
  return 0;
}
