#include "src/shell/download_name.h"

namespace vc::shell {

std::string download_file_name(std::string_view suggested) {
  // Only the last path part: a suggestion such as "../../.bashrc" or "C:\x\notes.txt" names no
  // folder.
  if (size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  name.reserve(suggested.size());
  for (char c : suggested) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) continue;  // control characters, NUL and newlines included
    name.push_back(c);
  }
  size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return std::string(kFallbackDownloadName);
  name.erase(0, first);
  name.erase(name.find_last_not_of(". ") + 1);
  if (name.size() > kMaxDownloadNameBytes) {
    size_t cut = kMaxDownloadNameBytes;
    // Back up to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
    name.resize(cut);
    name.erase(name.find_last_not_of(". ") + 1);
  }
  return name.empty() ? std::string(kFallbackDownloadName) : name;
}

}  // namespace vc::shell
