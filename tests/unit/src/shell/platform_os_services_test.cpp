// The OS services every platform provides alike, run against the platform's own (posix/ on Linux,
// win32/ on Windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "src/shell/os_services.h"
#include "tests/unit/src/shell/fake_backend.h"

namespace vc::shell {
namespace {

TEST(PlatformOsServicesTest, SecureRandomFillsLargeBuffersDifferentlyEachTime) {
  testing::PlatformOnlyOsServices os;
  // Above getrandom's 256-byte single-call guarantee, so the refill loop is exercised on Linux.
  std::array<std::byte, 4096> first{}, second{};
  ASSERT_TRUE(os.fill_secure_random(first));
  ASSERT_TRUE(os.fill_secure_random(second));
  EXPECT_NE(first, second);
  // The tail is filled too: 512 zero bytes in a row from a random source do not happen.
  EXPECT_TRUE(
      std::any_of(first.end() - 512, first.end(), [](std::byte b) { return b != std::byte{0}; }));
  // Every byte value turns up in 8 KiB of random bytes (the chance that one is missing is below
  // 256 * (255/256)^8192, about 3e-12): the generator is not stuck on part of the range.
  std::set<std::byte> seen(first.begin(), first.end());
  seen.insert(second.begin(), second.end());
  EXPECT_EQ(seen.size(), 256u);
}

TEST(PlatformOsServicesTest, ZeroBytesOfRandomIsNoError) {
  testing::PlatformOnlyOsServices os;
  EXPECT_TRUE(os.fill_secure_random({}));
}

TEST(PlatformOsServicesTest, OsErrorTextIsTheMessageThenTheNumber) {
  EXPECT_EQ((OsError{5, "Access is denied."}).text(), "Access is denied. (os error 5)");
  EXPECT_EQ((OsError{0, "failed"}).text(), "failed (os error 0)");
}

}  // namespace
}  // namespace vc::shell
