// The profile's lock against what a local process may have left at its path, and against a
// holder: a second taker is refused while the first holds it, and never blocks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "src/shell/gtk/profile_lock.h"

namespace vc::shell::gtk {
namespace {

namespace fs = std::filesystem;

struct LockCase {
  const char* name;
  std::function<void(const fs::path& lock)> leave;  // what is at the lock's path beforehand
  std::optional<StartRefusalKind> refused;          // nullopt: the lock is taken
};

const LockCase kCases[] = {
    {"nothing_there", [](const fs::path&) {}, std::nullopt},
    {"left_by_an_ended_process", [](const fs::path& lock) { close(creat(lock.c_str(), 0600)); },
     std::nullopt},
    {"symbolic_link", [](const fs::path& lock) { fs::create_symlink("/dev/null", lock); },
     StartRefusalKind::kProfileUnusable},
    // Nobody writes the FIFO: an open without O_NONBLOCK would wait for ever.
    {"fifo", [](const fs::path& lock) { mkfifo(lock.c_str(), 0600); },
     StartRefusalKind::kProfileUnusable},
    {"folder", [](const fs::path& lock) { fs::create_directory(lock); },
     StartRefusalKind::kProfileUnusable},
};

class ProfileLockTest : public ::testing::TestWithParam<LockCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vc-profile-lock-XXXXXX";
    base_ = mkdtemp(pattern);
    folder_ = base_ / "data" / "com.example.app";  // made by the lock
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
  fs::path folder_;
};

TEST_P(ProfileLockTest, TakesOnlyAPlainFileNobodyHolds) {
  fs::create_directories(folder_);
  GetParam().leave(folder_ / "vellumcove.lock");
  auto lock = ProfileLock::take(folder_.string());
  ASSERT_EQ(lock.has_value(), !GetParam().refused.has_value());
  if (!lock) {
    EXPECT_EQ(lock.error().kind, *GetParam().refused) << lock.error().detail;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileLockTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileLockTest, RefusesASecondTakerUntilTheFirstLetsGo) {
  {
    auto first = ProfileLock::take(folder_.string());  // also makes the folder
    ASSERT_TRUE(first.has_value());
    auto second = ProfileLock::take(folder_.string());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, StartRefusalKind::kProfileInUse);
    EXPECT_EQ(second.error().detail, folder_.string());
  }
  EXPECT_TRUE(ProfileLock::take(folder_.string()).has_value());
}

}  // namespace
}  // namespace vc::shell::gtk
