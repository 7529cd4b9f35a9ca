/*
 * Checks the script that shell_marker_script builds around a version. One test pins the whole text
 * for one version; a table then varies the version and joins each expected literal to the shared
 * prefix and suffix constants. The table alone would still pass if those constants changed, so the
 * exact test is what fixes their content.
 */
#include "src/main/shell_marker.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

namespace vc::app {
namespace {

using vc::test::PrintTo;

TEST(ShellMarkerTest, ScriptForTheShippedVersionIsExact) {
  EXPECT_EQ(kShellMarkerPrefix.size(), 137u);
  EXPECT_EQ(kShellMarkerSuffix.size(), 44u);
  EXPECT_EQ(shell_marker_script("0.1.0"),
            "(function(){if(!/^https?:$/.test(location.protocol))return;"
            "Object.defineProperty(window,'__VC_WIN_SHELL__',{value:Object.freeze({version:"
            "\"0.1.0\""
            "}),writable:false,configurable:false});})();");
}

struct VersionCase {
  const char* name;
  std::string version;
  const char* literal;  // what stands between prefix and suffix
};

const VersionCase kVersionCases[] = {
    {"pre_release_and_build", "1.2.3-rc.1+build.5", R"("1.2.3-rc.1+build.5")"},
    // Not a semantic version, but the literal must stay a valid, closed JS string whatever it is.
    {"quote_and_backslash", "1\"2\\3", R"("1\"2\\3")"},
    {"control_character", std::string("1\n2\x01", 4), R"("1\n2\u0001")"},
    {"non_ascii_is_escaped", "1.0.0-\xc3\xa9", R"("1.0.0-\u00e9")"},
    {"empty", "", R"("")"},
};

class ShellMarkerVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ShellMarkerVersionTest, VersionBecomesAnEscapedAsciiStringLiteral) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(shell_marker_script(c.version),
            std::string(kShellMarkerPrefix) + c.literal + std::string(kShellMarkerSuffix));
}

INSTANTIATE_TEST_SUITE_P(Table, ShellMarkerVersionTest, ::testing::ValuesIn(kVersionCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::app
