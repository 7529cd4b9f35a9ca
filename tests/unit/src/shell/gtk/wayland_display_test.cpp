// Which WAYLAND_DISPLAY the engine's sandbox can bind: a relative name stays, an absolute one
// becomes relative to the runtime folder, by its remainder or through a link.
#include "src/shell/gtk/wayland_display.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

namespace vc::shell::gtk {
namespace {

using Action = WaylandDisplayPlan::Action;

struct PlanCase {
  const char* name;
  const char* display;
  const char* runtime_dir;
  Action action;
  const char* plan_name;
};

const PlanCase kPlanCases[] = {
    {"unset", "", "/run/user/1000", Action::kKeep, ""},
    {"relative_name", "wayland-0", "/run/user/1000", Action::kKeep, ""},
    {"relative_path", "sway/wayland-1", "/run/user/1000", Action::kKeep, ""},
    {"inside_runtime_dir", "/run/user/1000/wayland-1", "/run/user/1000", Action::kRelative,
     "wayland-1"},
    {"deeper_inside_runtime_dir", "/run/user/1000/sway/wayland-1", "/run/user/1000",
     Action::kRelative, "sway/wayland-1"},
    {"runtime_dir_with_trailing_slash", "/run/user/1000/wayland-1", "/run/user/1000/",
     Action::kRelative, "wayland-1"},
    {"doubled_slash", "/run/user/1000//wayland-1", "/run/user/1000", Action::kRelative,
     "wayland-1"},
    // A name that only begins like the folder is not inside it.
    {"sibling_with_common_prefix", "/run/user/10000/wayland-1", "/run/user/1000", Action::kLink,
     "/run/user/10000/wayland-1"},
    {"elsewhere", "/tmp/outer/wayland-1", "/run/user/1000", Action::kLink,
     "/tmp/outer/wayland-1"},
    // ".." would make the remainder lead out of the folder: linked to as given instead.
    {"dot_dot_out_of_runtime_dir", "/run/user/1000/../1001/wayland-0", "/run/user/1000",
     Action::kLink, "/run/user/1000/../1001/wayland-0"},
    {"the_runtime_dir_itself", "/run/user/1000", "/run/user/1000", Action::kLink,
     "/run/user/1000"},
    // Without an absolute runtime folder there is nothing to be relative to.
    {"no_runtime_dir", "/tmp/outer/wayland-1", "", Action::kKeep, ""},
    {"relative_runtime_dir", "/tmp/outer/wayland-1", "run", Action::kKeep, ""},
};

class WaylandDisplayPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(WaylandDisplayPlanTest, MakesTheNameOneTheSandboxCanBind) {
  const auto& c = GetParam();
  auto plan = plan_wayland_display(c.display, c.runtime_dir);
  EXPECT_EQ(plan.action, c.action);
  EXPECT_EQ(plan.name, c.plan_name);
}

INSTANTIATE_TEST_SUITE_P(Table, WaylandDisplayPlanTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaylandDisplayLinkTest, LinksTheSocketFromAPrivateFolderAndRemovesBothAtTheEnd) {
  g_autofree char* runtime = g_dir_make_tmp("vc-wayland-test-XXXXXX", nullptr);
  ASSERT_NE(runtime, nullptr);
  g_autofree char* socket = g_build_filename(runtime, "outer-wayland-9", nullptr);
  std::string folder;
  {
    auto link = WaylandDisplayLink::make(runtime, socket);
    ASSERT_TRUE(link.has_value());
    g_autofree char* path = g_build_filename(runtime, link->name().c_str(), nullptr);
    g_autofree char* target = g_file_read_link(path, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target, socket);
    g_autofree char* base = g_path_get_basename(path);
    EXPECT_STREQ(base, "outer-wayland-9");
    g_autofree char* parent = g_path_get_dirname(path);
    folder = parent;
    GStatBuf info;
    ASSERT_EQ(g_stat(parent, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(g_file_test(folder.c_str(), G_FILE_TEST_EXISTS));
  EXPECT_EQ(g_rmdir(runtime), 0);  // empty again
}

// The environment the shell runs in, and what the programs it launches see: the engine's
// processes (which inherit the shell's) find the link; a launched program, which may outlive the
// link, keeps the name the shell was given.
TEST(WaylandDisplayLinkTest, ShellSeesTheLinkAndLaunchedProgramsTheGivenName) {
  g_autofree char* runtime = g_dir_make_tmp("vc-wayland-test-XXXXXX", nullptr);
  ASSERT_NE(runtime, nullptr);
  const std::string given = "/tmp/vc-wayland-test-outer/wayland-3";
  g_setenv("XDG_RUNTIME_DIR", runtime, TRUE);
  g_setenv("WAYLAND_DISPLAY", given.c_str(), TRUE);
  {
    auto link = make_wayland_display_reachable();
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(std::string(g_getenv("WAYLAND_DISPLAY")), link->name());
    g_autoptr(GAppLaunchContext) launch = new_launch_context();
    g_auto(GStrv) environment = g_app_launch_context_get_environment(launch);
    EXPECT_STREQ(g_environ_getenv(environment, "WAYLAND_DISPLAY"), given.c_str());
  }
  g_unsetenv("WAYLAND_DISPLAY");
  g_unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(g_rmdir(runtime), 0);  // the link's folder went with it
}

}  // namespace
}  // namespace vc::shell::gtk
