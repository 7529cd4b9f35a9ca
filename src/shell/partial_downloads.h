// The record of the partial files the shell makes for downloads, so that a partial file left
// behind when the process was ended mid-transfer (a logout ends the whole process group) is
// removed at the next start. One line per partial file: the folder it was made in, a tab, its
// name. The record is read as hostile input: only entries that name a partial file of the shell's
// own making, in the folder recorded with it, are ever acted on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::shell {

struct PartialDownload {
  std::string folder;  // an absolute POSIX path, without "." or ".." parts
  std::string name;    // a partial file name (is_partial_download_name)

  bool operator==(const PartialDownload&) const = default;
};

// The name of the partial file made beside a download saved as base: "." base "." eight hex
// digits ".part" (the digits chosen afresh until the name is new).
std::string partial_download_name(std::string_view base, uint32_t random);

// True for a name partial_download_name makes: no "/", a leading ".", a non-empty base, "." and
// eight lower-case hex digits, then ".part".
bool is_partial_download_name(std::string_view name);

// The file the engine writes a transfer into before it moves it over its destination: the
// destination's name with this suffix.
inline constexpr std::string_view kEngineTransferSuffix = ".wkdownload";

// The record's line for a partial file, or "" when the entry cannot be written as one line (a tab
// or newline in the folder) or does not qualify for the record at all.
std::string partial_download_record_line(const PartialDownload& partial);

// The entries of a record's text that qualify, in order, without repeats: lines with an absolute
// folder free of "." and ".." parts and of empty parts, and a partial file name. Anything else is
// skipped. At most kMaxRecordedPartialDownloads entries are read.
std::vector<PartialDownload> read_partial_download_record(std::string_view text);

inline constexpr size_t kMaxRecordedPartialDownloads = 4096;
// The most of a record file that is read.
inline constexpr size_t kMaxPartialDownloadRecordBytes = 1 << 20;

}  // namespace vc::shell
