// Counts of the test process's threads and open files (descriptors or handles), for the tests
// that check that a piece of work leaves nothing behind. Each platform implements it in its own
// folder (posix/, win32/).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>

namespace vc::test {

size_t thread_count();
// The thread count once it has come down to expected. A joined thread can still be listed for a
// moment while the system finishes its exit, so this waits (for a bounded while) instead of
// reading once; a count that never comes down is returned as it is and fails the comparison.
inline size_t settled_thread_count(size_t expected) {
  size_t count = thread_count();
  for (int i = 0; i < 500 && count != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = thread_count();
  }
  return count;
}
// nullopt where the system does not tell (Wine reports no handle count).
std::optional<size_t> open_file_count();

}  // namespace vc::test
