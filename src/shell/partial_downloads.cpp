/*
 * Makes and recognises partial file names, and turns folder and name pairs into record lines and
 * back. The writer and the reader apply the same two checks, so an entry that one refuses the
 * other refuses too. The checks look at text only and never touch the file system.
 */
#include "src/shell/partial_downloads.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace vc::shell {
namespace {

constexpr std::string_view kPartialSuffix = ".part";
// Tied to the "%08x" format below: a 32-bit number fills at most eight hex digits.
constexpr size_t kRandomDigits = 8;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_plain_folder(std::string_view folder) {
  if (folder.empty() || folder.front() != '/') return false;
  // The explicit length is needed because the literal begins with NUL and would otherwise make an
  // empty view.
  if (folder.find_first_of(std::string_view("\0\t\n\r", 4)) != std::string_view::npos) return false;
  if (folder == "/") return true;
  if (folder.back() == '/') return false;
  // Walks the parts after the leading slash: "/a/../b" yields "a", then "..", and is refused.
  size_t start = 1;
  while (start <= folder.size()) {
    size_t slash = folder.find('/', start);
    if (slash == std::string_view::npos) slash = folder.size();
    std::string_view part = folder.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

std::string partial_download_name(std::string_view base, uint32_t random) {
  char digits[kRandomDigits + 1];
  // Zero-padded, so base "a.pdf" with 0x1f gives ".a.pdf.0000001f.part".
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random));
  std::string name = ".";
  name += base;
  name += '.';
  name += digits;
  name += kPartialSuffix;
  return name;
}

bool is_partial_download_name(std::string_view name) {
  // "." base "." digits ".part", with a base of at least one byte.
  constexpr size_t kTail = 1 + kRandomDigits + kPartialSuffix.size();
  // kTail is 14, so the shortest name has 16 bytes, as ".a.0000001f.part" does. Testing the size
  // first keeps the subtraction below from wrapping.
  if (name.size() < 1 + 1 + kTail || name.front() != '.') return false;
  if (name.find_first_of(std::string_view("/\0\t\n\r", 5)) != std::string_view::npos) return false;
  if (!name.ends_with(kPartialSuffix)) return false;
  std::string_view tail = name.substr(name.size() - kTail);
  return tail.front() == '.' &&
         std::all_of(tail.begin() + 1, tail.begin() + 1 + kRandomDigits, is_lower_hex);
}

std::string partial_download_record_line(const PartialDownload& partial) {
  if (!is_plain_folder(partial.folder) || !is_partial_download_name(partial.name)) return {};
  return partial.folder + '\t' + partial.name + '\n';
}

std::vector<PartialDownload> read_partial_download_record(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxPartialDownloadRecordBytes));
  std::vector<PartialDownload> entries;
  // The views point into text, not into entries, whose strings may move as the vector grows.
  std::set<std::pair<std::string_view, std::string_view>> seen;
  size_t start = 0;
  while (start < text.size() && entries.size() < kMaxRecordedPartialDownloads) {
    size_t end = text.find('\n', start);
    // A last line without its newline was cut short as it was written: it is not read.
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(start, end - start);
    // Advanced before any continue, so a skipped line cannot stall the loop.
    start = end + 1;
    // Splits at the first tab; a second one would fall into the name, which is then refused.
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view folder = line.substr(0, tab);
    std::string_view name = line.substr(tab + 1);
    if (!is_plain_folder(folder) || !is_partial_download_name(name)) continue;
    if (!seen.emplace(folder, name).second) continue;
    entries.push_back({std::string(folder), std::string(name)});
  }
  return entries;
}

}  // namespace vc::shell
