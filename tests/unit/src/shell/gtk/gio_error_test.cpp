// GIO's failures in errno form. The mapping tables are checked against GLib's own errno-to-code
// functions, so a code mapped to the wrong errno cannot slip through.
#include "src/shell/gtk/gio_error.h"
#include "tests/unit/table_cases.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace vc::shell::gtk {
namespace {

using vc::test::PrintTo;

// Every errno value Linux defines, well past the highest.
constexpr int kLastErrno = 150;

// The codes of domain from first to last that the mapping gives an errno, each checked against
// GLib's own errno-to-code function.
int check_codes_against_glib(GQuark domain, int first, int last, int (*from_errno)(int)) {
  int mapped = 0;
  for (int code = first; code <= last; ++code) {
    GError error{domain, code, const_cast<char*>("gio says")};
    int error_number = errno_of_gio_error(error);
    if (error_number == 0) continue;
    ++mapped;
    EXPECT_EQ(from_errno(error_number), code) << g_quark_to_string(domain) << " code " << code;
  }
  return mapped;
}

TEST(GioErrorTest, IoAndFileCodesComeBackFromTheErrnoGLibDerivesThemFrom) {
  int io_mapped = check_codes_against_glib(
      G_IO_ERROR, G_IO_ERROR_FAILED, G_IO_ERROR_NO_SUCH_DEVICE,
      [](int error_number) { return static_cast<int>(g_io_error_from_errno(error_number)); });
  int file_mapped = check_codes_against_glib(
      G_FILE_ERROR, G_FILE_ERROR_EXIST, G_FILE_ERROR_FAILED,
      [](int error_number) { return static_cast<int>(g_file_error_from_errno(error_number)); });
  // Every code that GLib derives from an errno is mapped.
  for (int error_number = 1; error_number <= kLastErrno; ++error_number) {
    GIOErrorEnum code = g_io_error_from_errno(error_number);
    if (code == G_IO_ERROR_FAILED) continue;
    GError error{G_IO_ERROR, code, const_cast<char*>("gio says")};
    EXPECT_NE(errno_of_gio_error(error), 0) << "errno " << error_number << " -> code " << code;
  }
  EXPECT_GT(io_mapped, 20);
  EXPECT_EQ(file_mapped, G_FILE_ERROR_FAILED - G_FILE_ERROR_EXIST);  // all but FAILED
}

struct TextCase {
  const char* name;
  GQuark (*domain)();
  int code;
  const char* text;
};

const TextCase kTexts[] = {
    // What the desktop answers when no handler is registered for the address's scheme.
    {"no_handler", g_io_error_quark, G_IO_ERROR_NOT_SUPPORTED,
     "Operation not supported (os error 95)"},
    {"not_found", g_io_error_quark, G_IO_ERROR_NOT_FOUND, "No such file or directory (os error 2)"},
    {"spawn_noent", g_spawn_error_quark, G_SPAWN_ERROR_NOENT,
     "No such file or directory (os error 2)"},
    {"spawn_acces", g_spawn_error_quark, G_SPAWN_ERROR_ACCES, "Permission denied (os error 13)"},
    // No errno behind these: GIO's message, and a number no errno has.
    {"io_failed", g_io_error_quark, G_IO_ERROR_FAILED, "gio says (os error 0)"},
    {"spawn_failed", g_spawn_error_quark, G_SPAWN_ERROR_FAILED, "gio says (os error 0)"},
    {"other_domain", g_dbus_error_quark, G_DBUS_ERROR_SERVICE_UNKNOWN, "gio says (os error 0)"},
};

class GioErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(GioErrorTextTest, IsInErrnoFormWhereGLibHasOne) {
  GError error{GetParam().domain(), GetParam().code, const_cast<char*>("gio says")};
  EXPECT_EQ(os_error_from_gio(error).text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, GioErrorTextTest, ::testing::ValuesIn(kTexts),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::shell::gtk
