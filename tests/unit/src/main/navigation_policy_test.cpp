// The unit tests build with the default product domain, vellumcove.com.
#include "src/main/navigation_policy.h"

#include <gtest/gtest.h>

#include "src/web/url.h"
#include "tests/unit/table_cases.h"

namespace vc::app {
namespace {

using vc::test::PrintTo;

using Nav = shell::NavigationVerdict;
using New = shell::NavigationVerdict;

// One address and the verdict expected from each policy. Nav and New are aliases of the same enum,
// so the compiler accepts either prefix in either column; only the position of a value decides
// which policy it is compared with.
struct PolicyCase {
  const char* name;
  const char* url;
  Nav navigation;
  New new_window;
};

// Every address goes through both policies.
const PolicyCase kPolicyCases[] = {
    {"www_app", "https://www.vellumcove.com/app", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"apex_app", "https://vellumcove.com/app", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"http_www_app", "http://www.vellumcove.com/app", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"query_and_fragment_ignored", "https://www.vellumcove.com/app?tab=2#top", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"app_slash", "https://www.vellumcove.com/app/", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"app_deeper", "https://www.vellumcove.com/app/x/y", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"apps", "https://www.vellumcove.com/apps", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    {"app_capitalised", "https://www.vellumcove.com/App", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    // Percent-escapes are not decoded: "%61" is "a", but the path is compared as written.
    {"app_percent_encoded", "https://www.vellumcove.com/%61pp", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    {"site_root", "https://www.vellumcove.com/", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    {"s_without_slash", "https://www.vellumcove.com/s", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    {"s_slash", "https://www.vellumcove.com/s/", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"s_share", "https://www.vellumcove.com/s/abc", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"login", "https://www.vellumcove.com/login", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"login_with_query", "https://www.vellumcove.com/login?next=%2Fapp", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"login_slash", "https://www.vellumcove.com/login/", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    {"reset_password", "https://www.vellumcove.com/reset-password", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"reset_password_deeper", "https://www.vellumcove.com/reset-password/abc",
     Nav::kRefuseAndOpenExternally, New::kRefuseAndOpenExternally},
    // The parser lower-cases the host.
    {"host_in_capitals", "https://WWW.VELLUMCOVE.COM/pricing", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    // The port is not part of the host.
    {"www_with_port", "https://www.vellumcove.com:8443/pricing", Nav::kRefuseAndOpenExternally,
     New::kRefuseAndOpenExternally},
    {"credentials_play_no_part", "https://user:pw@www.vellumcove.com/pricing",
     Nav::kRefuseAndOpenExternally, New::kRefuseAndOpenExternally},
    {"other_subdomain", "https://other.vellumcove.com/pricing", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"unrelated_host", "https://www.elsewhere.test/anything", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"lookalike_suffix", "https://www.vellumcove.com.evil/pricing", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"trailing_dot_is_another_host", "https://www.vellumcove.com./pricing", Nav::kAllow,
     New::kRefuseAndOpenExternally},
    {"ip_address", "https://127.0.0.1/pricing", Nav::kAllow, New::kRefuseAndOpenExternally},
    {"mailto", "mailto:someone@vellumcove.com", Nav::kRefuse, New::kRefuse},
    {"tel", "tel:+15550100", Nav::kRefuse, New::kRefuse},
    {"about_blank", "about:blank", Nav::kRefuse, New::kRefuse},
    {"data", "data:text/html,hi", Nav::kRefuse, New::kRefuse},
    {"file", "file:///etc/hostname", Nav::kRefuse, New::kRefuse},
    {"ftp_product_host", "ftp://www.vellumcove.com/pricing", Nav::kRefuse, New::kRefuse},
};

// Holds no state of its own; it only ties the row type to the test below. GoogleTest wants
// parameter suffixes that are unique and made of letters, digits and underscores, so keep the
// rows' names to that.
class NavigationPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

// The policies take a parsed address, so each row passes through web::parse_url first and the
// table pins down the two steps together. The row with the host in capitals, for instance, matches
// the product host only because parsing has lower-cased it.
TEST_P(NavigationPolicyTest, DecidesByParsedSchemeHostAndPath) {
  const PolicyCase& c = GetParam();
  auto url = web::parse_url(c.url);
  // ASSERT, not EXPECT: the lines below dereference the result, so a row that does not parse must
  // end the test here.
  ASSERT_TRUE(url) << c.url;
  // Both policies are checked even if the first check fails. For "/app?tab=2#top" on the www host,
  // navigation gives kAllow while the new-window policy gives kRefuseAndOpenExternally.
  EXPECT_EQ(decide_navigation(*url), c.navigation);
  EXPECT_EQ(decide_new_window(*url), c.new_window);
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationPolicyTest, ::testing::ValuesIn(kPolicyCases),
                         vc::test::CaseName());

// A bare path and whether is_app_path accepts it. Without a scheme or host around it, a row can
// hold input that a parsed https address never yields, such as the empty path: parsing gives at
// least "/".
struct PathCase {
  const char* name;
  const char* path;
  bool app;
};

// The rows come in near-miss groups. "/app" matches alone or followed by a slash, so "/apps" and
// "/app-old" rule out a plain prefix test; "/s/" needs its slash, so "/s" and "/share/x" fail;
// "/login" and "/reset-password" match only exactly, so anything after them fails.
const PathCase kPathCases[] = {
    {"app", "/app", true},
    {"apps", "/apps", false},
    {"app_capitalised", "/App", false},
    {"app_slash", "/app/", true},
    {"app_project", "/app/projects/7", true},
    {"app_dash", "/app-old", false},
    {"s_slash", "/s/", true},
    {"s_token", "/s/x1y2", true},
    {"s_bare", "/s", false},
    {"share", "/share/x", false},
    {"login", "/login", true},
    {"login_slash", "/login/", false},
    {"login_sso", "/login/sso", false},
    {"reset_password", "/reset-password", true},
    {"reset_password_deeper", "/reset-password/abc", false},
    {"empty", "", false},
    {"double_slash_app", "//app", false},
};

class AppPathTest : public ::testing::TestWithParam<PathCase> {};

// No case folding and no tidying of slashes is expected: "/App" differs from "/app" in one byte
// and "//app" has one byte too many, so both are false.
TEST_P(AppPathTest, ComparesBytes) {
  EXPECT_EQ(is_app_path(GetParam().path), GetParam().app);
}

// The prefix Table is used twice in this file without a clash, because the full test name also
// holds the fixture's name.
INSTANTIATE_TEST_SUITE_P(Table, AppPathTest, ::testing::ValuesIn(kPathCases), vc::test::CaseName());

}  // namespace
}  // namespace vc::app
