// The profile's lock: one process at a time opens the engine's files in the profile folder.
#pragma once

#include <string>
#include <utility>

#include "src/shell/gtk/start_refusal.h"
#include "src/web/result.h"

namespace vc::shell::gtk {

// An exclusive lock on "<folder>/vellumcove.lock", held while the object lives (the system drops
// it when the process ends, however it ends). Fails with kProfileInUse while another process
// holds it, and with kProfileUnusable when the file cannot be made or is not a regular file (a
// local process may have put anything there).
class ProfileLock {
 public:
  static web::Result<ProfileLock, StartRefusal> take(const std::string& folder);
  ProfileLock(ProfileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ProfileLock& operator=(ProfileLock&&) = delete;
  ~ProfileLock();

 private:
  explicit ProfileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace vc::shell::gtk
