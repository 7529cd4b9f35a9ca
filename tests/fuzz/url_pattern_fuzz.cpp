// Fuzz target for URL Pattern: the first line of the input is a pattern, built both as a
// constructor string (against a base URL, so relative ones parse) and as an init's pathname and
// hostname; the second line is matched against each pattern with test() and exec(), as a URL
// string and as an init. Anything may fail; nothing may crash, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/web/url_pattern.h"

namespace {

using vc::web::UrlPattern;
using vc::web::UrlPatternInit;
using vc::web::UrlPatternOptions;

void match_all(const UrlPattern& pattern, const std::string& subject) {
  (void)pattern.test(subject);
  (void)pattern.exec(subject, std::string("https://base.example/dir/"));
  UrlPatternInit init;
  init.pathname = subject;
  init.hostname = subject;
  (void)pattern.exec(init);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string pattern_text(input.substr(0, newline));
  const std::string subject(newline == std::string_view::npos ? "" : input.substr(newline + 1));
  const UrlPatternOptions options{(size % 2) == 1};

  if (auto pattern = UrlPattern::create(pattern_text, std::string("https://fuzz.example/"), options)) {
    match_all(*pattern, subject);
  }
  UrlPatternInit init;
  init.pathname = pattern_text;
  init.hostname = pattern_text;
  if (auto pattern = UrlPattern::create(init, options)) match_all(*pattern, subject);
  return 0;
}
