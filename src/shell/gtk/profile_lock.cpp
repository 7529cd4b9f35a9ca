#include "src/shell/gtk/profile_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vc::shell::gtk {

web::Result<ProfileLock, StartRefusal> ProfileLock::take(const std::string& folder) {
  g_autofree char* path = g_build_filename(folder.c_str(), "vellumcove.lock", nullptr);
  const auto unusable = [&](const char* reason) {
    return web::fail(StartRefusal{StartRefusalKind::kProfileUnusable,
                                  std::string(path) + " " + reason});
  };
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return unusable((std::string("cannot be made: ") + g_strerror(errno)).c_str());
  }
  // No following a symbolic link, no blocking on a FIFO: the file is only ever locked, never
  // read or written.
  const int fd =
      open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    return unusable(errno == ELOOP ? "is a symbolic link"
                                   : (std::string("cannot be opened: ") + g_strerror(errno)).c_str());
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return unusable("is not a regular file");
  }
  // flock: held by this open file, released when the process ends, and not passed to the
  // engine's processes (close-on-exec).
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      return web::fail(StartRefusal{StartRefusalKind::kProfileInUse, folder});
    }
    return unusable((std::string("cannot be locked: ") + g_strerror(error)).c_str());
  }
  return ProfileLock(fd);
}

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace vc::shell::gtk
