#include "src/shell/download_name.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vc::shell {
namespace {

// Characters a name never keeps, each replaced with "_" as the engine replaces those it finds:
// control characters (general category Cc), and the characters that change how the rest of a
// line is shown without being seen themselves: format characters (Cf: bidirectional overrides,
// zero-width characters) and the line and paragraph separators (Zl, Zp), which the engine lets
// through.
std::string with_invisible_characters_replaced(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto size = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < size) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, size, c);
    if (c >= 0) {
      const int8_t type = u_charType(c);
      if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
          type == U_PARAGRAPH_SEPARATOR) {
        kept.push_back('_');
        continue;
      }
    }
    // Bytes that are not valid UTF-8 pass, for the caller's display to make valid.
    kept.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
  }
  return kept;
}

// The longest start of text of at most limit bytes that ends at a UTF-8 character boundary.
std::string_view cut_at_character(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  // Continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return text.substr(0, cut);
}

void trim_trailing_dots_and_spaces(std::string& text) {
  text.erase(text.find_last_not_of(". ") + 1);
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  // Only the last path part: a suggestion such as "../../.bashrc" or "C:\x\notes.txt" names no
  // folder.
  if (size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name = with_invisible_characters_replaced(suggested);
  size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return std::string(kFallbackDownloadName);
  name.erase(0, first);
  trim_trailing_dots_and_spaces(name);
  if (name.size() > kMaxDownloadNameBytes) {
    // The extension stays (it tells the desktop what opens the file): the cut comes out of the
    // part before it. A "." further back than kMaxDownloadExtensionBytes starts no extension.
    std::string extension;
    if (size_t dot = name.rfind('.');
        dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxDownloadExtensionBytes) {
      extension = name.substr(dot);
      name.resize(dot);
    }
    name = std::string(cut_at_character(name, kMaxDownloadNameBytes - extension.size()));
    trim_trailing_dots_and_spaces(name);
    if (name.empty()) name = kFallbackDownloadName;
    name += extension;
  }
  return name.empty() ? std::string(kFallbackDownloadName) : name;
}

}  // namespace vc::shell
