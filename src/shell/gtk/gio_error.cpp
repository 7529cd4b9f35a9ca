/*
 * Turns a GLib error into an OsError by table lookup. The error's domain picks one of three
 * tables, its code picks the row, and the row's errno goes to os_error_from_errno. An errno of 0
 * means that no row matched, and os_error_from_gio then falls back to the error's own text. The
 * tables are constant and the functions keep no state, so calls need no particular order.
 */
#include "src/shell/gtk/gio_error.h"

#include <gio/gio.h>

#include <cerrno>
#include <utility>

namespace vc::shell::gtk {
namespace {

// The code is a plain int because rows for three different GLib enums share this type; it means
// something only together with the domain its table stands for.
struct CodeErrno {
  int code;
  int error_number;
};

// The codes g_io_error_from_errno gives for these errno values. A code it reaches from several
// errno values maps back to one of them: EACCES (also EPERM), EBADMSG (also ENOMSG, ENODATA);
// EAGAIN and EWOULDBLOCK, EOPNOTSUPP and ENOTSUP are one number each on Linux.
constexpr CodeErrno kIoErrors[] = {
    {G_IO_ERROR_NOT_FOUND, ENOENT},
    {G_IO_ERROR_EXISTS, EEXIST},
    {G_IO_ERROR_IS_DIRECTORY, EISDIR},
    {G_IO_ERROR_NOT_DIRECTORY, ENOTDIR},
    {G_IO_ERROR_NOT_EMPTY, ENOTEMPTY},
    {G_IO_ERROR_FILENAME_TOO_LONG, ENAMETOOLONG},
    {G_IO_ERROR_TOO_MANY_LINKS, ELOOP},
    {G_IO_ERROR_NO_SPACE, ENOSPC},
    {G_IO_ERROR_INVALID_ARGUMENT, EINVAL},
    {G_IO_ERROR_PERMISSION_DENIED, EACCES},
    {G_IO_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {G_IO_ERROR_CANCELLED, ECANCELED},
    {G_IO_ERROR_READ_ONLY, EROFS},
    {G_IO_ERROR_TIMED_OUT, ETIMEDOUT},
    {G_IO_ERROR_BUSY, EBUSY},
    {G_IO_ERROR_WOULD_BLOCK, EAGAIN},
    {G_IO_ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {G_IO_ERROR_ADDRESS_IN_USE, EADDRINUSE},
    {G_IO_ERROR_HOST_UNREACHABLE, EHOSTUNREACH},
    {G_IO_ERROR_NETWORK_UNREACHABLE, ENETUNREACH},
    {G_IO_ERROR_CONNECTION_REFUSED, ECONNREFUSED},
    {G_IO_ERROR_BROKEN_PIPE, EPIPE},
    {G_IO_ERROR_NOT_CONNECTED, ENOTCONN},
    {G_IO_ERROR_MESSAGE_TOO_LARGE, EMSGSIZE},
    {G_IO_ERROR_NO_SUCH_DEVICE, ENODEV},
    {G_IO_ERROR_NOT_REGULAR_FILE, ENXIO},
    {G_IO_ERROR_INVALID_DATA, EBADMSG},
};

// The spawn codes, each named after the execv() error it reports.
constexpr CodeErrno kSpawnErrors[] = {
    {G_SPAWN_ERROR_ACCES, EACCES},         {G_SPAWN_ERROR_PERM, EPERM},
    {G_SPAWN_ERROR_TOO_BIG, E2BIG},        {G_SPAWN_ERROR_NOEXEC, ENOEXEC},
    {G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG}, {G_SPAWN_ERROR_NOENT, ENOENT},
    {G_SPAWN_ERROR_NOMEM, ENOMEM},         {G_SPAWN_ERROR_NOTDIR, ENOTDIR},
    {G_SPAWN_ERROR_LOOP, ELOOP},           {G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
    {G_SPAWN_ERROR_IO, EIO},               {G_SPAWN_ERROR_NFILE, ENFILE},
    {G_SPAWN_ERROR_MFILE, EMFILE},         {G_SPAWN_ERROR_INVAL, EINVAL},
    {G_SPAWN_ERROR_ISDIR, EISDIR},         {G_SPAWN_ERROR_LIBBAD, ELIBBAD},
};

// The codes g_file_error_from_errno gives, one errno each.
constexpr CodeErrno kFileErrors[] = {
    {G_FILE_ERROR_EXIST, EEXIST},   {G_FILE_ERROR_ISDIR, EISDIR},
    {G_FILE_ERROR_ACCES, EACCES},   {G_FILE_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_FILE_ERROR_NOENT, ENOENT},   {G_FILE_ERROR_NOTDIR, ENOTDIR},
    {G_FILE_ERROR_NXIO, ENXIO},     {G_FILE_ERROR_NODEV, ENODEV},
    {G_FILE_ERROR_ROFS, EROFS},     {G_FILE_ERROR_TXTBSY, ETXTBSY},
    {G_FILE_ERROR_FAULT, EFAULT},   {G_FILE_ERROR_LOOP, ELOOP},
    {G_FILE_ERROR_NOSPC, ENOSPC},   {G_FILE_ERROR_NOMEM, ENOMEM},
    {G_FILE_ERROR_MFILE, EMFILE},   {G_FILE_ERROR_NFILE, ENFILE},
    {G_FILE_ERROR_BADF, EBADF},     {G_FILE_ERROR_INVAL, EINVAL},
    {G_FILE_ERROR_PIPE, EPIPE},     {G_FILE_ERROR_AGAIN, EAGAIN},
    {G_FILE_ERROR_INTR, EINTR},     {G_FILE_ERROR_IO, EIO},
    {G_FILE_ERROR_PERM, EPERM},     {G_FILE_ERROR_NOSYS, ENOSYS},
};

// Returns the errno of the first matching row. N is deduced from the array, so a table can grow
// without a count to update. No row may hold errno 0, as that is the result for no match.
template <size_t N>
int find_errno(const CodeErrno (&table)[N], int code) {
  for (const CodeErrno& row : table) {
    if (row.code == code) return row.error_number;
  }
  return 0;
}

}  // namespace

int errno_of_gio_error(const GError& error) {
  // The domain has to be compared before the code, because the enums overlap: code 1 is
  // G_IO_ERROR_NOT_FOUND here (ENOENT) but G_FILE_ERROR_ISDIR in the file domain (EISDIR).
  if (error.domain == G_IO_ERROR) return find_errno(kIoErrors, error.code);
  if (error.domain == G_SPAWN_ERROR) return find_errno(kSpawnErrors, error.code);
  if (error.domain == G_FILE_ERROR) return find_errno(kFileErrors, error.code);
  return 0;
}

OsError os_error_from_gio(const GError& error) {
  // The condition is false for 0: G_SPAWN_ERROR_NOENT goes on as ENOENT, while G_SPAWN_ERROR_FORK,
  // which has no row, falls through to the error's own message.
  if (int error_number = errno_of_gio_error(error)) return os_error_from_errno(error_number);
  return OsError{0, error.message ? error.message : "unknown error"};
}

}  // namespace vc::shell::gtk
