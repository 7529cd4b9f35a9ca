/*
 * Checks that an invoke key is the Z85 text of random bytes drawn from the OS services object, and
 * that a failing random source is reported as an error. PlatformRandom gives the tests real random
 * bytes, and FailingRandom makes the source fail.
 */
#include "services/bridge/invoke_key.h"

#include <gtest/gtest.h>

#include "src/web/z85.h"

namespace vc::services::bridge {
namespace {

TEST(InvokeKeyTest, EncodesSixteenBytesAsZ85) {
  // ZeroMQ RFC 32's test vector, twice: 86 4F D2 6F B5 59 F7 5B is "HelloWorld".
  const std::array<uint8_t, kInvokeKeyBytes> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59,
                                                      0xF7, 0x5B, 0x86, 0x4F, 0xD2, 0x6F,
                                                      0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(encode_invoke_key(bytes), "HelloWorldHelloWorld");
}

// The POSIX random generator; opening addresses is not needed here.
class PlatformRandom : public shell::PlatformOsServices {
 public:
  web::Result<void, shell::OsError> open_with_default_handler(const std::string&) override {
    return web::fail(shell::os_error_from_errno(ENOSYS));
  }
};

TEST(InvokeKeyTest, GeneratesDistinctKeysFromTheSecureGenerator) {
  PlatformRandom os;
  auto first = generate_invoke_key(os);
  auto second = generate_invoke_key(os);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), kInvokeKeyLength);
  // Z85 turns 4 bytes into 5 characters, so the 16 key bytes make 20. Decoding checks the alphabet
  // as well as the length.
  auto decoded = web::z85_decode(*first);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), kInvokeKeyBytes);
  EXPECT_NE(*first, *second);
}

class FailingRandom : public PlatformRandom {
 public:
  // The ENOSYS given here must come out of generate_invoke_key unchanged.
  web::Result<void, shell::OsError> fill_secure_random(std::span<std::byte>) override {
    return web::fail(shell::os_error_from_errno(ENOSYS));
  }
};

TEST(InvokeKeyTest, ReportsTheGeneratorsError) {
  FailingRandom os;
  auto key = generate_invoke_key(os);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().code, ENOSYS);
}

}  // namespace
}  // namespace vc::services::bridge
