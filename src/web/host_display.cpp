#include "src/web/host_display.h"

#include <unicode/uidna.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <bitset>
#include <climits>
#include <optional>
#include <vector>

#include "src/web/url.h"
#include "src/web/uts46.h"

namespace vc::web {
namespace {

using ScriptSet = std::bitset<USCRIPT_CODE_LIMIT>;

// The label decoded by UTS #46 ToUnicode, or nullopt when ICU reports any error for it.
std::optional<std::string> decode_label(std::string_view label) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || label.size() > INT32_MAX / 4) return std::nullopt;
  std::string output(label.size() * 4 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length =
      uidna_labelToUnicodeUTF8(idna, label.data(), static_cast<int32_t>(label.size()),
                               output.data(), static_cast<int32_t>(output.size()), &info, &status);
  if (U_FAILURE(status) || info.errors != 0 || length <= 0) return std::nullopt;
  output.resize(static_cast<size_t>(length));
  return output;
}

// UTS #39 section 5.1: the resolved script set of a string (the intersection of its characters'
// augmented Script_Extensions, Common and Inherited standing for every script). All scripts when
// the string has only Common and Inherited characters; empty when it mixes scripts (or is not
// valid UTF-8).
ScriptSet resolved_scripts(std::string_view text) {
  ScriptSet resolved;
  resolved.set();
  int32_t i = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto size = static_cast<int32_t>(text.size());
  while (i < size) {
    UChar32 c;
    U8_NEXT(bytes, i, size, c);
    if (c < 0) return {};
    UScriptCode codes[USCRIPT_CODE_LIMIT];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = uscript_getScriptExtensions(c, codes, USCRIPT_CODE_LIMIT, &status);
    if (U_FAILURE(status)) return {};
    ScriptSet scripts;
    for (int32_t k = 0; k < count; ++k) {
      if (codes[k] == USCRIPT_COMMON || codes[k] == USCRIPT_INHERITED) {
        scripts.set();
        break;
      }
      if (codes[k] >= 0 && codes[k] < USCRIPT_CODE_LIMIT) scripts.set(codes[k]);
    }
    if (scripts.test(USCRIPT_HAN)) {
      scripts.set(USCRIPT_HAN_WITH_BOPOMOFO).set(USCRIPT_JAPANESE).set(USCRIPT_KOREAN);
    }
    if (scripts.test(USCRIPT_HIRAGANA) || scripts.test(USCRIPT_KATAKANA)) {
      scripts.set(USCRIPT_JAPANESE);
    }
    if (scripts.test(USCRIPT_HANGUL)) scripts.set(USCRIPT_KOREAN);
    if (scripts.test(USCRIPT_BOPOMOFO)) scripts.set(USCRIPT_HAN_WITH_BOPOMOFO);
    resolved &= scripts;
  }
  return resolved;
}

// Scripts enough of whose letters look like Latin ones that a whole label can pass for a Latin
// name.
ScriptSet latin_lookalike_scripts() {
  ScriptSet scripts;
  scripts.set(USCRIPT_CYRILLIC).set(USCRIPT_GREEK).set(USCRIPT_ARMENIAN).set(USCRIPT_CHEROKEE);
  return scripts;
}

bool is_punycode(std::string_view label) {
  return label.size() > 4 && label.substr(0, 4) == "xn--";
}

std::vector<std::string_view> split_labels(std::string_view host) {
  std::vector<std::string_view> labels;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return labels;
    start = dot + 1;
  }
}

}  // namespace

std::string display_host(std::string_view host) {
  // IP addresses hold no label to decode ("[" starts an IPv6 address).
  if (host.empty() || host.front() == '[') return std::string(host);
  std::vector<std::string_view> labels = split_labels(host);
  // The top-level label's scripts: a trailing empty label (a final dot) is skipped.
  ScriptSet top_scripts;
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    if (it->empty()) continue;
    if (!is_punycode(*it)) break;  // ASCII: Latin, Common
    if (auto decoded = decode_label(*it)) top_scripts = resolved_scripts(*decoded);
    break;
  }
  const ScriptSet lookalikes = latin_lookalike_scripts();
  std::string shown;
  shown.reserve(host.size() * 2);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) shown.push_back('.');
    std::string_view label = labels[i];
    std::optional<std::string> decoded;
    if (is_punycode(label)) decoded = decode_label(label);
    if (decoded) {
      ScriptSet scripts = resolved_scripts(*decoded);
      bool single_script = scripts.any();
      // All-Common labels (digits, symbols UTS #46 lets through) have every script: not a
      // look-alike of a Latin word.
      bool lookalike = !scripts.all() && (scripts & lookalikes).any() &&
                       (scripts & top_scripts & lookalikes).none();
      if (single_script && !lookalike) {
        shown += *decoded;
        continue;
      }
    }
    shown += label;
  }
  return shown;
}

namespace {

// The host, and the port where it is not the scheme's default, as the user is shown them.
std::string display_host_and_port(const Url& url) {
  std::string shown = display_host(url.hostname());
  if (url.port) shown += ":" + std::to_string(*url.port);
  return shown;
}

}  // namespace

std::string display_address_host(std::string_view address) {
  auto url = parse_url(address);
  if (!url || !url.value().host) return {};
  return display_host_and_port(url.value());
}

std::string display_address_origin(std::string_view address) {
  auto url = parse_url(address);
  if (!url) return {};
  // https://url.spec.whatwg.org/#concept-url-origin: a blob: address has the origin of the
  // address its path names, when that is http(s).
  if (url.value().scheme == "blob") {
    url = parse_url(url.value().pathname());
    if (!url) return {};
  }
  const Url& shown = url.value();
  if ((shown.scheme != "http" && shown.scheme != "https") || !shown.host) return {};
  return shown.scheme + "://" + display_host_and_port(shown);
}

}  // namespace vc::web
