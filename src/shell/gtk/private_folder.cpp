#include "src/shell/gtk/private_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vc::shell::gtk {

web::Result<void, std::string> keep_private_folder(const std::string& path) {
  const auto failed = [](const char* what, int error) {
    return web::fail(std::string(what) + ": " + g_strerror(error));
  };
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return failed("cannot be made", errno);
  // The folder itself, never what a link there points to: the mode is changed through the open
  // folder, so nothing can swap the path for a link between the check and the change.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return web::fail(std::string("is a symbolic link; its mode is left alone"));
    return failed("cannot be opened", errno);
  }
  struct stat status {};
  int error = 0;
  if (fstat(fd, &status) != 0) {
    error = errno;
  } else if ((status.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    error = errno;
  }
  close(fd);
  if (error != 0) return failed("cannot be made private", error);
  return web::Result<void, std::string>::ok();
}

}  // namespace vc::shell::gtk
