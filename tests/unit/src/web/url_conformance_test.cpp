// The URL parser against the public web-platform-tests data (urltestdata, toascii, IdnaTestV2),
// read at test time from VC_WPT_DIR and never copied into the repository. Each test mirrors its
// file's harness in web-platform-tests (url/url-constructor.any.js, url/url-origin.any.js,
// url/toascii.any.js, url/IdnaTestV2.any.js, url/IdnaTestV2-removed.window.js), prints
// "<file>: N/M passed" and names every failing case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/web/url.h"
#include "src/web/usv_string.h"

namespace vc::web {
namespace {

using nlohmann::json;

// Known gaps: cases that need a newer Unicode than the ICU on this machine (ICU 72, Unicode 15.0).
// The data follows the latest UTS #46 mapping table, which since Unicode 15.1 maps U+1E9E to
// U+00DF instead of "ss", ignores some default-ignorable code points (U+180E, U+206B, U+FFA0 …)
// and maps capital letters that were disallowed before (Georgian U+10A0–U+10C5, U+04C0, U+2183)
// and code points assigned after Unicode 15.0. ICU 72 rejects those as disallowed (or maps U+1E9E
// to "ss"); every case below was checked to fail for that reason alone. Named by input, escaped
// as \u{X} where not printable ASCII. The tests fail on any failure not listed and on any
// listed case that passes, so the lists shrink when ICU is upgraded.
const std::set<std::string> kToAsciiKnownGaps = {
    "\\u{1E9E}.com",
    "\\u{1E9E}.foo.com",
    "\\u{2183}.com",
    "\\u{2F868}.com",
    "\\u{4C0}.com",
    "look\\u{180E}out.net",
    "look\\u{206B}out.net",
};
const std::set<std::string> kIdnaKnownGaps = {
    "=\\u{338}\\u{1899}>\\u{338}.\\u{1109}\\u{1169}\\u{11BE}-\\u{1874}\\u{10A0}",
    "FA\\u{1E9E}.DE",
    "FA\\u{1E9E}.de",
    "SS.\\u{102F3}\\u{10AC}\\u{FB8}",
    "SS\\u{3002}\\u{102F3}\\u{10AC}\\u{FB8}",
    "SS\\u{AAF6}\\u{18A5}.\\u{22B6}\\u{10C1}\\u{10B6}",
    "SS\\u{FF61}\\u{102F3}\\u{10AC}\\u{FB8}",
    "Ss.\\u{102F3}\\u{10AC}\\u{FB8}",
    "Ss\\u{3002}\\u{102F3}\\u{10AC}\\u{FB8}",
    "Ss\\u{AAF6}\\u{18A5}.\\u{22B6}\\u{10C1}\\u{2D16}",
    "Ss\\u{FF61}\\u{102F3}\\u{10AC}\\u{FB8}",
    "\\u{10A1}\\u{755D}.<\\u{338}",
    "\\u{10A1}\\u{755D}.\\u{226E}",
    "\\u{10A57}.\\u{10A9}\\u{10B5}",
    "\\u{10A57}.\\u{10A9}\\u{2D15}",
    "\\u{10B5}.\\u{6F0}<\\u{338}SS\\u{745}",
    "\\u{10B5}.\\u{6F0}<\\u{338}Ss\\u{745}",
    "\\u{10B5}.\\u{6F0}\\u{226E}SS\\u{745}",
    "\\u{10B5}.\\u{6F0}\\u{226E}Ss\\u{745}",
    "\\u{10B5}\\u{3002}\\u{6F0}<\\u{338}SS\\u{745}",
    "\\u{10B5}\\u{3002}\\u{6F0}<\\u{338}Ss\\u{745}",
    "\\u{10B5}\\u{3002}\\u{6F0}<\\u{338}\\u{DF}\\u{745}",
    "\\u{10B5}\\u{3002}\\u{6F0}\\u{226E}SS\\u{745}",
    "\\u{10B5}\\u{3002}\\u{6F0}\\u{226E}Ss\\u{745}",
    "\\u{10B5}\\u{3002}\\u{6F0}\\u{226E}\\u{DF}\\u{745}",
    "\\u{10B6}\\u{366}.",
    "\\u{10BA}.\\u{3A3}",
    "\\u{10BA}.\\u{3C2}",
    "\\u{10BA}.\\u{3C3}",
    "\\u{10BA}\\u{102F8}.5\\u{D7F6}\\u{103A}",
    "\\u{10BA}\\u{102F8}\\u{E0104}\\u{3002}5\\u{D7F6}\\u{103A}",
    "\\u{10BA}\\u{102F8}\\u{E0104}\\u{3002}\\u{1D7DD}\\u{D7F6}\\u{103A}",
    "\\u{10C1}\\u{10B1}6\\u{318}.SS\\u{1B03}",
    "\\u{10C1}\\u{10B1}6\\u{318}\\u{3002}SS\\u{1B03}",
    "\\u{10C1}\\u{10B1}6\\u{318}\\u{3002}\\u{DF}\\u{1B03}",
    "\\u{10C1}\\u{2D11}6\\u{318}.Ss\\u{1B03}",
    "\\u{10C1}\\u{2D11}6\\u{318}\\u{3002}Ss\\u{1B03}",
    "\\u{17B4}.\\u{110D}\\u{1170}\\u{11AE}-",
    "\\u{17B4}.\\u{CB87}-",
    "\\u{1D175}\\u{3002}9\\u{1E008}\\u{4B3A}1.",
    "\\u{1E903}.\\u{1844}\\u{10AE}",
    "\\u{1E903}\\u{E016E}.\\u{1844}\\u{10AE}",
    "\\u{1E903}\\u{E016E}\\u{FF0E}\\u{1844}\\u{10AE}",
    "\\u{1E925}.\\u{1844}\\u{10AE}",
    "\\u{1E925}\\u{E016E}.\\u{1844}\\u{10AE}",
    "\\u{1E925}\\u{E016E}\\u{FF0E}\\u{1844}\\u{10AE}",
    "\\u{1F0B4}\\u{10AB}.<\\u{338}",
    "\\u{1F0B4}\\u{10AB}.\\u{226E}",
    "\\u{1F57C}.\\u{1160}",
    "\\u{1F57C}\\u{FF0E}\\u{FFA0}",
    "\\u{2132}\\u{17D2}.=\\u{338}",
    "\\u{2132}\\u{17D2}.\\u{2260}",
    "\\u{2260}\\u{1899}\\u{226F}.\\u{C1A3}-\\u{1874}\\u{10A0}",
    "\\u{3002}\\u{3002}\\u{10A3}>\\u{338}",
    "\\u{3002}\\u{3002}\\u{10A3}\\u{226F}",
    "\\u{32931}20.\\u{97F3}.\\u{A866}1.",
    "\\u{32B9A}9\\u{A369}\\u{17D3}.SS",
    "\\u{32B9A}9\\u{A369}\\u{17D3}.ss",
    "\\u{3A3}\\u{10C5}.\\u{75A}",
    "\\u{3A3}\\u{10C5}\\u{3002}\\u{75A}",
    "\\u{3C2}\\u{10C5}\\u{3002}\\u{75A}",
    "\\u{650C}\\u{ABED}.\\u{1896}-\\u{10B8}",
    "\\u{6B9}.\\u{1873}\\u{115F}",
    "\\u{6B9}\\u{FF0E}\\u{1873}\\u{115F}",
    "\\u{8BB}.\\u{10A3}\\u{1E012}",
    "\\u{A846}\\u{3002}\\u{2183}\\u{FB5}\\u{1102}\\u{116A}\\u{11C1}-",
    "\\u{A846}\\u{3002}\\u{2183}\\u{FB5}\\u{B1AE}-",
    "\\u{A9D0}\\u{4C0}\\u{1BAA}\\u{8F6}.\\u{1102}\\u{116F}\\u{11BC}",
    "\\u{A9D0}\\u{4C0}\\u{1BAA}\\u{8F6}.\\u{B235}",
    "\\u{A9D0}\\u{4C0}\\u{1BAA}\\u{8F6}\\u{FF0E}\\u{1102}\\u{116F}\\u{11BC}",
    "\\u{A9D0}\\u{4C0}\\u{1BAA}\\u{8F6}\\u{FF0E}\\u{B235}",
    "\\u{DF}\\u{3002}\\u{102F3}\\u{10AC}\\u{FB8}",
    "\\u{DF}\\u{FF61}\\u{102F3}\\u{10AC}\\u{FB8}",
    "\\u{F951}\\u{2F868}\\u{2F874}\\u{2F91F}\\u{2F95F}\\u{2F9BF}",
};

std::filesystem::path wpt_dir() { return std::filesystem::path(VC_WPT_DIR); }

// The file's entries, with lone surrogate escapes turned into U+FFFD (the harness hands
// USVStrings to URL); nullopt (and a test failure naming the problem) when it cannot be read.
std::optional<json> load(const std::string& file) {
  const std::filesystem::path path = wpt_dir() / file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path
                  << ": the web-platform-tests data folder (VC_WPT_DIR) is missing";
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  json data = json::parse(replace_lone_surrogate_escapes(text), nullptr, false);
  if (data.is_discarded() || !data.is_array()) {
    ADD_FAILURE() << path << " is not a JSON array";
    return std::nullopt;
  }
  return data;
}

// A printable form of a test input for failure lists: non-ASCII and control code points escaped.
std::string printable(const std::string& text) {
  std::string output;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0x20 && lead < 0x7F) {
      output.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // Decode one UTF-8 sequence (the data is valid UTF-8 after loading).
    unsigned code_point = lead;
    int extra = 0;
    if (lead >= 0xF0) {
      code_point = lead & 0x07;
      extra = 3;
    } else if (lead >= 0xE0) {
      code_point = lead & 0x0F;
      extra = 2;
    } else if (lead >= 0xC0) {
      code_point = lead & 0x1F;
      extra = 1;
    }
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += 1 + extra;
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "\\u{%X}", code_point);
    output.append(escaped);
  }
  return output;
}

struct Tally {
  int passed = 0;
  int total = 0;
  std::vector<std::string> failures;

  void check(const std::string& name, const std::string& problem) {
    ++total;
    if (problem.empty()) {
      ++passed;
    } else {
      failures.push_back(name + ": " + problem);
    }
  }
  void print(const std::string& file) const {
    std::cout << file << ": " << passed << "/" << total << " passed\n";
    for (const auto& failure : failures) std::cout << "  FAIL " << failure << "\n";
  }
};

// The difference between a parsed URL's getters and the expected ones ("" when none).
std::string compare_getters(const Url& url, const json& expected) {
  const std::pair<const char*, std::string> actual[] = {
      {"href", url.href()},         {"protocol", url.protocol()},
      {"username", url.username},   {"password", url.password},
      {"host", url.host_text()},    {"hostname", url.hostname()},
      {"port", url.port_text()},    {"pathname", url.pathname()},
      {"search", url.search()},     {"hash", url.hash()},
      {"origin", url.origin()},
  };
  std::string problems;
  for (const auto& [name, value] : actual) {
    // origin is compared only where the entry lists it (url-origin.any.js).
    if (!expected.contains(name)) continue;
    const std::string want = expected[name].get<std::string>();
    if (value != want) {
      problems += std::string(name) + " is \"" + printable(value) + "\", expected \"" +
                  printable(want) + "\"; ";
    }
  }
  return problems;
}

// url-constructor.any.js: new URL(input, base); a base that fails to parse makes it throw.
Tally run_url_test_data(const json& data) {
  Tally tally;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;  // comments
    const std::string input = entry["input"].get<std::string>();
    std::string name = "<" + printable(input) + ">";
    std::optional<Url> base;
    bool base_failed = false;
    if (entry.contains("base") && entry["base"].is_string()) {
      name += " against <" + printable(entry["base"].get<std::string>()) + ">";
      auto parsed = parse_url(entry["base"].get<std::string>());
      if (parsed) {
        base = std::move(*parsed);
      } else {
        base_failed = true;
      }
    }
    const bool expect_failure = entry.value("failure", false);
    if (base_failed) {
      tally.check(name, expect_failure ? "" : "base failed to parse");
      continue;
    }
    auto url = parse_url(input, base ? &*base : nullptr);
    if (expect_failure) {
      tally.check(name, url ? "parsed as <" + printable(url->href()) + ">, expected failure" : "");
    } else if (!url) {
      tally.check(name, "failed (" + std::string(url_error_text(url.error())) + ")");
    } else {
      tally.check(name, compare_getters(*url, entry));
    }
  }
  return tally;
}

// toascii.any.js and IdnaTestV2.any.js: new URL("https://" + input + "/x"); a null output means
// failure, otherwise host and hostname are the output and pathname is "/x".
Tally run_host_test_data(const json& data, bool encode_host_ending_code_points) {
  Tally tally;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;  // comments
    std::string input = entry["input"].get<std::string>();
    if (input.empty()) continue;  // the harness skips the empty input
    if (encode_host_ending_code_points) {
      // IdnaTestV2 percent-encodes ":", "/", "?", "#" and "\" first (encodeURIComponent).
      std::string encoded;
      for (char c : input) {
        switch (c) {
          case ':': encoded += "%3A"; break;
          case '/': encoded += "%2F"; break;
          case '?': encoded += "%3F"; break;
          case '#': encoded += "%23"; break;
          case '\\': encoded += "%5C"; break;
          default: encoded.push_back(c);
        }
      }
      input = std::move(encoded);
    }
    const std::string name = printable(entry["input"].get<std::string>());
    auto url = parse_url("https://" + input + "/x");
    if (entry["output"].is_null()) {
      tally.check(name, url ? "parsed with host \"" + printable(url->host_text()) +
                                  "\", expected failure"
                            : "");
      continue;
    }
    const std::string output = entry["output"].get<std::string>();
    if (!url) {
      tally.check(name, "failed (" + std::string(url_error_text(url.error())) +
                            "), expected \"" + printable(output) + "\"");
    } else if (url->host_text() != output || url->hostname() != output ||
               url->pathname() != "/x") {
      tally.check(name, "host \"" + printable(url->host_text()) + "\" pathname \"" +
                            printable(url->pathname()) + "\", expected \"" + printable(output) +
                            "\"");
    } else {
      tally.check(name, "");
    }
  }
  return tally;
}

// url-constructor.any.js and url-origin.any.js over one file: every case must pass.
void expect_url_test_data_passes(const std::string& file, int minimum_cases) {
  const auto data = load(file);
  if (!data) return;
  const Tally tally = run_url_test_data(*data);
  tally.print(file);
  EXPECT_TRUE(tally.failures.empty());
  EXPECT_GE(tally.total, minimum_cases);  // the whole file ran
}

TEST(UrlConformanceTest, UrlTestData) { expect_url_test_data_passes("urltestdata.json", 800); }

TEST(UrlConformanceTest, UrlTestDataJavascriptOnly) {
  expect_url_test_data_passes("urltestdata-javascript-only.json", 1);
}

// Every failure must be a known gap, and every known gap must still fail.
void expect_only_known_gaps(const Tally& tally, const std::set<std::string>& seen_inputs,
                            const std::set<std::string>& known_gaps) {
  std::set<std::string> failing;
  for (const auto& failure : tally.failures) failing.insert(failure.substr(0, failure.find(": ")));
  for (const auto& input : failing) {
    EXPECT_TRUE(known_gaps.count(input)) << "new failure: " << input;
  }
  for (const auto& gap : known_gaps) {
    if (seen_inputs.count(gap)) {
      EXPECT_TRUE(failing.count(gap)) << "known gap now passes (remove it from the list): " << gap;
    }
  }
}

std::set<std::string> inputs_of(const json& data) {
  std::set<std::string> inputs;
  for (const auto& entry : data) {
    if (entry.is_object()) inputs.insert(printable(entry["input"].get<std::string>()));
  }
  return inputs;
}

TEST(UrlConformanceTest, ToAscii) {
  const auto data = load("toascii.json");
  if (!data) return;
  const Tally tally = run_host_test_data(*data, /*encode_host_ending_code_points=*/false);
  tally.print("toascii.json");
  EXPECT_GT(tally.total, 80);
  expect_only_known_gaps(tally, inputs_of(*data), kToAsciiKnownGaps);
}

TEST(UrlConformanceTest, IdnaTestV2) {
  const auto data = load("IdnaTestV2.json");
  const auto removed = load("IdnaTestV2-removed.json");
  if (!data || !removed) return;
  const Tally tally = run_host_test_data(*data, /*encode_host_ending_code_points=*/true);
  tally.print("IdnaTestV2.json");
  const Tally removed_tally = run_host_test_data(*removed, /*encode_host_ending_code_points=*/true);
  removed_tally.print("IdnaTestV2-removed.json");
  EXPECT_GT(tally.total, 2500);
  // Gaps are named by input; both files share the list.
  Tally both = tally;
  both.failures.insert(both.failures.end(), removed_tally.failures.begin(),
                       removed_tally.failures.end());
  std::set<std::string> seen = inputs_of(*data);
  seen.merge(inputs_of(*removed));
  expect_only_known_gaps(both, seen, kIdnaKnownGaps);
}

}  // namespace
}  // namespace vc::web
