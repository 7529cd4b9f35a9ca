// The shell's folders end 0700 whatever was at their paths before, and a symbolic link there is
// neither followed nor changed.
#include "src/shell/gtk/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/unit/table_cases.h"

namespace vc::shell::gtk {
namespace {

using vc::test::PrintTo;
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// What a folder of mode left at the path is made by.
auto folder_of_mode(mode_t mode) {
  return [mode](const fs::path& folder, const fs::path&) {
    fs::create_directories(folder);
    chmod(folder.c_str(), mode);
  };
}

struct FolderCase {
  const char* name;
  // What is at the folder's path beforehand; `elsewhere` is a folder outside it, 0755.
  std::function<void(const fs::path& folder, const fs::path& elsewhere)> leave;
  // keep_private_folder succeeds and the folder is 0700; else `elsewhere` is as it was.
  bool kept;
};

const FolderCase kCases[] = {
    {"missing_with_its_parents", [](const fs::path&, const fs::path&) {}, true},
    {"open_to_everyone", folder_of_mode(0755), true},
    {"group_writable_and_sticky", folder_of_mode(01770), true},
    {"private_already", folder_of_mode(0700), true},
    // A local process may put a link there: the folder it points to keeps its mode.
    {"symbolic_link_to_a_folder",
     [](const fs::path& folder, const fs::path& elsewhere) {
       fs::create_directories(folder.parent_path());
       fs::create_directory_symlink(elsewhere, folder);
     },
     false},
    {"a_file",
     [](const fs::path& folder, const fs::path&) {
       fs::create_directories(folder.parent_path());
       close(creat(folder.c_str(), 0644));
     },
     false},
};

class PrivateFolderTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vc-private-folder-XXXXXX";
    base_ = mkdtemp(pattern);
    elsewhere_ = base_ / "elsewhere";
    fs::create_directory(elsewhere_);
    chmod(elsewhere_.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
  fs::path elsewhere_;
};

TEST_P(PrivateFolderTest, EndsPrivateOrSaysWhy) {
  const fs::path folder = base_ / "data" / "com.example.app";
  const mode_t old_mask = umask(022);  // as a desktop session's
  GetParam().leave(folder, elsewhere_);
  auto kept = keep_private_folder(folder.string());
  umask(old_mask);
  ASSERT_EQ(kept.has_value(), GetParam().kept) << (kept ? "" : kept.error());
  if (kept) {
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_EQ(mode_of(folder), 0700u);
  } else {
    EXPECT_FALSE(kept.error().empty());
  }
  EXPECT_EQ(mode_of(elsewhere_), 0755u);  // a link's target is never changed
}

INSTANTIATE_TEST_SUITE_P(Table, PrivateFolderTest, ::testing::ValuesIn(kCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::shell::gtk
