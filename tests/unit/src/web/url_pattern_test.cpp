// URL Pattern cases that matter to the shell: the two origin patterns of the permission table,
// JavaScript regexp semantics that PCRE2 would otherwise get differently, and error messages.
// The full standard is covered by url_pattern_conformance_test.cpp.
#include "src/web/url_pattern.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vc::web {
namespace {

using vc::test::PrintTo;

// Sets the pathname alone. The exec cases rely on the components left unset putting no limit on
// the input: "/s/:id" built this way matches on the host "h" over https.
UrlPatternInit init_with_pathname(std::string pathname) {
  UrlPatternInit init;
  init.pathname = std::move(pathname);
  return init;
}
// Fills only the hostname, so an error from create can only concern that component.
UrlPatternInit init_with_hostname(std::string hostname) {
  UrlPatternInit init;
  init.hostname = std::move(hostname);
  return init;
}
// The port is text, not a number, which lets a row pass a value such as "70000" that no 16-bit
// port could hold.
UrlPatternInit init_with_port(std::string port) {
  UrlPatternInit init;
  init.port = std::move(port);
  return init;
}

// One URL with the verdict expected from each of the two patterns, so a row shows both that the
// right pattern accepts it and that the other refuses it.
struct OriginCase {
  const char* name;
  const char* url;
  bool www_matches;   // against "https://www.vellumcove.com/*"
  bool apex_matches;  // against "https://vellumcove.com/*"
};

// No row is true in both columns: the patterns never share a page here. Rows that match despite
// odd spelling do so because the URL parser normalises first, while "other_port" keeps 8443 and
// fails against the pattern's empty port. In "host_in_userinfo" the text before "@" is a username
// and the host is evil.example. In "not_a_url" the bracket is never closed, so parsing fails and
// the expected answer is false.
const OriginCase kOriginCases[] = {
    {"www_app_root", "https://www.vellumcove.com/app", true, false},
    {"www_bare_origin", "https://www.vellumcove.com", true, false},
    {"www_query_and_fragment", "https://www.vellumcove.com/app/x?tab=2#top", true, false},
    {"www_explicit_default_port", "https://www.vellumcove.com:443/s/1", true, false},  // parser drops 443
    {"www_upper_case_host", "HTTPS://WWW.VellumCove.COM/login", true, false},
    {"www_with_credentials", "https://user:pw@www.vellumcove.com/app", true, false},  // username "*"
    {"apex_any_path", "https://vellumcove.com/reset-password?token=a", false, true},
    {"apex_root", "https://vellumcove.com/", false, true},
    {"plain_http", "http://www.vellumcove.com/app", false, false},
    {"websocket_scheme", "wss://www.vellumcove.com/app", false, false},
    {"other_port", "https://www.vellumcove.com:8443/app", false, false},
    {"other_subdomain", "https://api.vellumcove.com/app", false, false},
    {"nested_subdomain", "https://a.www.vellumcove.com/app", false, false},
    {"lookalike_suffix", "https://www.vellumcove.com.evil/app", false, false},
    {"lookalike_prefix", "https://evilvellumcove.com/app", false, false},
    {"host_in_userinfo", "https://www.vellumcove.com@evil.example/app", false, false},
    {"host_in_path", "https://evil.example/www.vellumcove.com/app", false, false},
    {"trailing_dot_host", "https://www.vellumcove.com./app", false, false},  // a different host
    {"not_a_url", "https://[www.vellumcove.com/app", false, false},
};

class UrlPatternOriginTest : public ::testing::TestWithParam<OriginCase> {
 protected:
  // Uses EXPECT_TRUE because gtest's ASSERT_ macros return without a value and so cannot be used
  // in a function that returns a pattern.
  static UrlPattern make(const char* text) {
    auto pattern = UrlPattern::create(std::string(text));
    EXPECT_TRUE(pattern.has_value()) << text;
    return std::move(pattern).value();
  }
};

// Runs each URL through both patterns twice, first as text and then as a parsed Url, because the
// two overloads of test() must not disagree.
TEST_P(UrlPatternOriginTest, MatchesOnlyHttpsPagesOfItsHost) {
  const UrlPattern www = make("https://www.vellumcove.com/*");
  const UrlPattern apex = make("https://vellumcove.com/*");
  auto www_result = www.test(std::string(GetParam().url));
  auto apex_result = apex.test(std::string(GetParam().url));
  // The Result has to hold a value even for the row that is not a URL: failing to parse counts as
  // "no match", not as an error. It is also checked before the dereferences below.
  ASSERT_TRUE(www_result.has_value());
  ASSERT_TRUE(apex_result.has_value());
  EXPECT_EQ(*www_result, GetParam().www_matches);
  EXPECT_EQ(*apex_result, GetParam().apex_matches);
  // The parsed-URL entry point agrees with the string one.
  if (auto url = parse_url(GetParam().url)) {
    // This overload gives the verdict directly, with no Result to unwrap, since parsing is already
    // done. The "not_a_url" row never gets here.
    EXPECT_EQ(www.test(*url), GetParam().www_matches);
    EXPECT_EQ(apex.test(*url), GetParam().apex_matches);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UrlPatternOriginTest, ::testing::ValuesIn(kOriginCases),
                         vc::test::CaseName());

// Reads back each component that create derived from the shorthand. The "*" in username and
// password is why the row with credentials matches, and the empty port is why 8443 does not.
TEST(UrlPatternTest, OriginPatternComponents) {
  // The shorthand leaves the port empty (default port only) and the search and hash wildcards.
  auto pattern = UrlPattern::create(std::string("https://www.vellumcove.com/*"));
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->username(), "*");
  EXPECT_EQ(pattern->password(), "*");
  EXPECT_EQ(pattern->hostname(), "www.vellumcove.com");
  EXPECT_EQ(pattern->port(), "");
  EXPECT_EQ(pattern->pathname(), "/*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");
  EXPECT_FALSE(pattern->has_regexp_groups());
}

TEST(UrlPatternTest, ConstructorStringCanBeWidenedBeforeCreate) {
  // What the permission table does with an origin pattern: an empty pathname becomes "*".
  auto init = parse_constructor_string("https://www.vellumcove.com");
  ASSERT_TRUE(init.has_value());
  EXPECT_EQ(init->hostname, "www.vellumcove.com");
  EXPECT_EQ(init->port, "");
  // Unset differs from empty: the port was filled in as "", but the pathname has no value at all,
  // so a caller must test has_value() to see that the string gave no path.
  EXPECT_FALSE(init->pathname.has_value());
  init->pathname = "*";
  auto pattern = UrlPattern::create(*init);
  ASSERT_TRUE(pattern.has_value());
  EXPECT_TRUE(pattern->test(std::string("https://www.vellumcove.com/any/path?q#f")).value());
}

struct ExecCase {
  const char* name;
  UrlPatternInit pattern;
  const char* input;
  bool matches;
  // Compared in order with the groups exec returns. Unnamed groups are called "0", "1" and so on;
  // nullopt means the group took no part in the match, which is not the same as matching "". Rows
  // that do not match leave this empty.
  std::vector<std::pair<std::string, std::optional<std::string>>> pathname_groups;
};

// A pattern must cover the whole pathname: for "/s/4/2", ":id" takes "4", "/2" is left over and
// the match fails. In the class rows, a to z minus "a" refuses "/a", and digits intersected with
// 0-1 accept "1".
const ExecCase kExecCases[] = {
    {"named_segment", init_with_pathname("/s/:id"), "https://h/s/42", true, {{"id", "42"}}},
    {"segment_stops_at_slash", init_with_pathname("/s/:id"), "https://h/s/4/2", false, {}},
    {"digit_class_matches", init_with_pathname("/:n(\\d+)"), "https://h/123", true, {{"n", "123"}}},
    // An optional group that could only match "" stays undefined, as in JavaScript.
    {"optional_empty_group_is_undefined", init_with_pathname("*{}**?"), "https://h/x", true,
     {{"0", "/x"}, {"1", std::nullopt}}},
    {"optional_named_group_absent", init_with_pathname("/a/:b?"), "https://h/a", true,
     {{"b", std::nullopt}}},
    // "v"-flag class subtraction, which PCRE2 10.42 has no syntax for.
    {"class_subtraction", init_with_pathname("/([[a-z]--a])"), "https://h/a", false, {}},
    {"class_intersection", init_with_pathname("/([\\d&&[0-1]])"), "https://h/1", true, {{"0", "1"}}},
};

class UrlPatternExecTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(UrlPatternExecTest, GroupsFollowJavascriptRegexpSemantics) {
  auto pattern = UrlPattern::create(GetParam().pattern);
  ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
  auto result = pattern->exec(std::string(GetParam().input));
  ASSERT_TRUE(result.has_value());
  // There are two layers: the Result says whether exec could run, and the optional inside it says
  // whether the URL matched. The groups may be read only when both hold a value.
  ASSERT_EQ(result->has_value(), GetParam().matches);
  if (GetParam().matches) {
    EXPECT_EQ((*result)->pathname.groups, GetParam().pathname_groups);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UrlPatternExecTest, ::testing::ValuesIn(kExecCases),
                         vc::test::CaseName());

TEST(UrlPatternTest, IgnoreCase) {
  auto pattern = UrlPattern::create(init_with_pathname("/App/*"), {.ignore_case = true});
  ASSERT_TRUE(pattern.has_value());
  EXPECT_TRUE(pattern->test(std::string("https://h/aPP/x")).value());
  // The same pattern and input without the option, which proves that the match above came from
  // ignore_case and not from a looser default.
  auto sensitive = UrlPattern::create(init_with_pathname("/App/*"));
  ASSERT_TRUE(sensitive.has_value());
  EXPECT_FALSE(sensitive->test(std::string("https://h/aPP/x")).value());
}

struct ErrorCase {
  const char* name;
  UrlPatternInput pattern;
  // nullopt means no base was given, while "" is a given base that fails to parse. The last row
  // depends on that difference.
  std::optional<std::string> base_url;
  const char* message;
};

// Messages nest from the outside in: the component, the pattern text, then the cause. For regexp
// groups the cause quotes the whole generated expression, so "/((?R))" appears with its slash
// escaped and wrapped in "^(?:" and ")$". Changing how that expression is built changes these
// texts.
const ErrorCase kErrorCases[] = {
    {"relative_without_base", std::string("/app/*"), std::nullopt,
     "invalid pattern \"/app/*\": a relative pattern needs a base URL"},
    {"init_with_base", init_with_pathname("/a"), "https://h/",
     "a base URL cannot be given together with a URLPatternInit"},
    {"duplicate_name", init_with_pathname("/:id/:id"), std::nullopt,
     "invalid pathname pattern \"/:id/:id\": duplicate group name \"id\""},
    {"unclosed_brace", init_with_pathname("/a{b"), std::nullopt,
     "invalid pathname pattern \"/a{b\": \"{\" without \"}\" at the end of the pattern"},
    {"capturing_group_in_regexp", init_with_pathname("/((a))"), std::nullopt,
     "invalid pathname pattern \"/((a))\": a regexp group may not contain a capturing group"},
    // PCRE2 would accept these; JavaScript does not.
    {"pcre_recursion", init_with_pathname("/((?R))"), std::nullopt,
     "invalid pathname pattern \"/((?R))\": invalid regular expression /^(?:\\/((?R)))$/: "
     "invalid group"},
    {"pcre_only_escape", init_with_pathname("/(\\H)"), std::nullopt,
     "invalid pathname pattern \"/(\\H)\": invalid regular expression /^(?:\\/(\\H))$/: "
     "invalid escape \"\\H\""},
    {"bad_hostname", init_with_hostname("bad host"), std::nullopt,
     "invalid hostname pattern \"bad host\": \"bad host\" is not a valid hostname: "
     "invalid domain character"},
    {"port_out_of_range", init_with_port("70000"), std::nullopt,
     "invalid port pattern \"70000\": \"70000\" is not a valid port: invalid port number"},
    {"bad_base_url", std::string("/a"), "", "invalid base URL \"\": relative URL without a base"},
};

class UrlPatternErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UrlPatternErrorTest, FailsWithMessage) {
  auto pattern = UrlPattern::create(GetParam().pattern, GetParam().base_url);
  ASSERT_FALSE(pattern.has_value());
  EXPECT_EQ(pattern.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlPatternErrorTest, ::testing::ValuesIn(kErrorCases),
                         vc::test::CaseName());

TEST(UrlPatternTest, InitInputWithBaseUrlIsAnError) {
  // An init with nothing set restricts nothing, so the results below depend on the input and the
  // base alone.
  auto pattern = UrlPattern::create(UrlPatternInit{});
  ASSERT_TRUE(pattern.has_value());
  auto result = pattern->test(init_with_pathname("/a"), std::string("https://h/"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "a base URL cannot be given together with a URLPatternInit");
  // An unparseable string input or base is not an error, just no match.
  EXPECT_FALSE(pattern->test(std::string("/a"), std::string("not a url")).value());
}

TEST(UrlPatternTest, OnePatternMatchesFromManyThreads) {
  auto pattern = UrlPattern::create(std::string("https://www.vellumcove.com/s/:id(\\d+)"));
  ASSERT_TRUE(pattern.has_value());
  std::vector<std::thread> threads;
  // One slot per thread, sized before the threads start, so each thread writes its own element and
  // no lock is needed.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // Gives every thread its own ids: thread 1 uses 1, 5, 9 up to 1997. A capture that leaked
        // from another thread's match would therefore show up as a wrong id.
        const std::string id = std::to_string(i * 4 + t);
        auto result = pattern->exec("https://www.vellumcove.com/s/" + id);
        // The order matters: groups[0] may be read only after the Result and the optional are
        // known to hold values.
        if (!result || !*result || (*result)->pathname.groups[0].second != id) ++mismatches[t];
      }
    });
  }
  // The threads hold references to pattern and mismatches, so they must finish before the counts
  // are read and before either goes out of scope.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace vc::web
