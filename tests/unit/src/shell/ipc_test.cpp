/*
 * Checks that a header lookup ignores ASCII case, returns the first of several matches, and gives
 * a null pointer when no whole name matches, a mere prefix included.
 */
#include "src/shell/ipc.h"

#include <gtest/gtest.h>

namespace vc::shell {
namespace {

TEST(FindHeaderTest, MatchesNamesWithoutRegardToAsciiCaseAndTakesTheFirst) {
  const HeaderList headers = {{"content-type", "a"}, {"Cove-Callback", "1"}, {"COVE-CALLBACK", "2"}};
  ASSERT_NE(find_header(headers, "Content-Type"), nullptr);
  EXPECT_EQ(*find_header(headers, "Content-Type"), "a");
  EXPECT_EQ(*find_header(headers, "cove-callback"), "1");
  EXPECT_EQ(find_header(headers, "Cove-Error"), nullptr);
  EXPECT_EQ(find_header(headers, "content-typ"), nullptr);
}

}  // namespace
}  // namespace vc::shell
