// The origin bar: shown for every top-level document but the app's own over https, naming the
// origin as the user reads it (no path or query, hosts in their safe display form, the port when
// not the default) and saying "Not secure" for plain http.
#include "src/shell/origin_bar.h"

#include <gtest/gtest.h>

#include "tests/unit/table_cases.h"

namespace vc::shell {
namespace {

using vc::test::PrintTo;
using Kind = OriginBar::Kind;

struct BarCase {
  const char* name;
  const char* address;
  bool own;
  OriginBar expected;
};

const BarCase kCases[] = {
    {"app_page", "https://www.vellumcove.com/app", true, {Kind::kHidden}},
    {"app_page_with_query_and_fragment", "https://www.vellumcove.com/app?x=1#y", true,
     {Kind::kHidden}},
    // The path and query are the author's text: only the origin is named.
    {"another_host", "https://www.elsewhere.test/app/YOUR-ACCOUNT-IS-LOCKED?call=555", false,
     {Kind::kShown, "https://www.elsewhere.test", ""}},
    {"another_host_over_http", "http://www.elsewhere.test/app", false,
     {Kind::kShown, "http://www.elsewhere.test", "Not secure"}},
    // The app's own host, but anyone on the way may have written the page.
    {"own_host_over_http", "http://www.vellumcove.com/app", true,
     {Kind::kShown, "http://www.vellumcove.com", "Not secure"}},
    {"port_other_than_the_default", "https://www.elsewhere.test:8443/x", false,
     {Kind::kShown, "https://www.elsewhere.test:8443", ""}},
    {"default_port_written_out", "https://www.elsewhere.test:443/x", false,
     {Kind::kShown, "https://www.elsewhere.test", ""}},
    // No user name or password: "https://www.vellumcove.com@evil.test" is evil.test's.
    {"credentials_left_out", "https://www.vellumcove.com:x@evil.test/app", false,
     {Kind::kShown, "https://evil.test", ""}},
    // Cyrillic letters that spell a Latin name stay in punycode under a Latin top-level label.
    {"lookalike_host_in_punycode", "https://xn--80ak6aa92e.com/", false,
     {Kind::kShown, "https://xn--80ak6aa92e.com", ""}},
    {"unicode_host_shown_where_safe", "https://xn--mnchen-3ya.de/", false,
     {Kind::kShown, "https://m\xc3\xbc" "nchen.de", ""}},
    {"ip_address", "http://127.0.0.1:8080/", false,
     {Kind::kShown, "http://127.0.0.1:8080", "Not secure"}},
    // A blank document names no origin of its own: whatever the bar said stays.
    {"blank_document", "about:blank", false, {Kind::kKept}},
    {"other_scheme", "data:text/html,<h1>Vellumcove</h1>", false, {Kind::kShown, "data:", ""}},
    {"address_that_does_not_parse", "https://exa mple.test/", false, {Kind::kShown}},
};

class OriginBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(OriginBarTest, NamesTheOriginOfEveryPageButTheAppsOwnOverHttps) {
  const OriginBar bar = origin_bar_for(GetParam().address, GetParam().own);
  EXPECT_EQ(bar.kind, GetParam().expected.kind);
  EXPECT_EQ(bar.origin, GetParam().expected.origin);
  EXPECT_EQ(bar.note, GetParam().expected.note);
}

INSTANTIATE_TEST_SUITE_P(Table, OriginBarTest, ::testing::ValuesIn(kCases), vc::test::CaseName());

}  // namespace
}  // namespace vc::shell
