// Linked into the unit test programs of a ThreadSanitizer build. The runtime starts a thread of its
// own the first time the program creates one; tests that compare the process's thread count before
// and after their work would count it as a thread they left behind. Creating and joining one
// thread before main makes the runtime's thread part of every count from the start.
#include <thread>

namespace {

const bool runtime_thread_started = [] {
  std::thread([] {}).join();
  return true;
}();

}  // namespace
