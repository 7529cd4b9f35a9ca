// Thread and descriptor counts on Linux, from /proc/self.
#include "tests/unit/src/shell/process_counts.h"

#include <dirent.h>

#include <string_view>

namespace vc::test {
namespace {

// Entries in a /proc/self directory: tasks are the process's threads, fd its open files.
size_t count_entries(const char* path) {
  size_t count = 0;
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - (std::string_view(path) == "/proc/self/fd" ? 1 : 0);  // the DIR's own descriptor
}

}  // namespace

size_t thread_count() { return count_entries("/proc/self/task"); }
std::optional<size_t> open_file_count() { return count_entries("/proc/self/fd"); }

}  // namespace vc::test
