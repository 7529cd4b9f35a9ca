// The opener's scope rules on hand-made scopes: refused entries before allowed ones, path entries
// that never admit an address, and the application rules that decide `with`. The compiled-in
// scope itself is exercised through the facility (opener_facility_test.cpp).
#include "services/opener/open_scope.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vc::services::opener {
namespace {

using vc::test::PrintTo;

// One request against one scope. allow and deny have to be JSON lists, "[]" for an empty side,
// because the test walks them entry by entry. with is unset when the request names no program,
// which the application rules tell apart from a named one: "app": true admits both kinds, "app":
// "dialer" admits the request naming dialer but not the one naming nothing.
struct ScopeCase {
  const char* name;
  const char* allow;  // JSON list of scope values
  const char* deny;
  const char* address;
  std::optional<std::string> with;
  bool admitted;
};

const ScopeCase kScopeCases[] = {
    {"allowed", R"([{"url": "https://*"}])", "[]", "https://a.test/", std::nullopt, true},
    {"nothing_allowed", "[]", "[]", "https://a.test/", std::nullopt, false},
    // A refusal wins over an allowance that matches too, whatever their order in the table.
    {"refused_before_allowed", R"([{"url": "https://*"}])", R"([{"url": "https://evil.*"}])",
     "https://evil.test/", std::nullopt, false},
    {"refusal_elsewhere", R"([{"url": "https://*"}])", R"([{"url": "https://evil.*"}])",
     "https://good.test/", std::nullopt, true},
    // A refusal with a rule refuses only the requests that rule admits.
    {"refusal_for_one_program", R"([{"url": "https://*", "app": true}])",
     R"([{"url": "https://*", "app": "firefox"}])", "https://a.test/", "firefox", false},
    {"refusal_for_another_program", R"([{"url": "https://*", "app": true}])",
     R"([{"url": "https://*", "app": "firefox"}])", "https://a.test/", "chromium", true},
    {"path_entry_never_admits", R"([{"path": "*"}, {"path": "**", "app": true}])", "[]",
     "https://a.test/", std::nullopt, false},
    {"path_entry_never_refuses", R"([{"url": "https://*"}])", R"([{"path": "*"}])",
     "https://a.test/", std::nullopt, true},
    // The glob has to match the whole address.
    {"pattern_matches_a_part_only", R"([{"url": "https://a.test"}])", "[]",
     "https://a.test/x", std::nullopt, false},
    {"slashes_match_each_other", R"([{"url": "https://a.test/x"}])", "[]",
     "https:\\\\a.test\\x", std::nullopt, true},
    // Application rules.
    {"default_only_refuses_a_program", R"([{"url": "*"}])", "[]", "tel:1", "dialer", false},
    {"null_rule_is_default_only", R"([{"url": "*", "app": null}])", "[]", "tel:1", "dialer",
     false},
    {"flag_yes_any_program", R"([{"url": "*", "app": true}])", "[]", "tel:1", "dialer", true},
    {"flag_yes_or_none", R"([{"url": "*", "app": true}])", "[]", "tel:1", std::nullopt, true},
    {"flag_no_not_even_the_default", R"([{"url": "*", "app": false}])", "[]", "tel:1",
     std::nullopt, false},
    {"named_program", R"([{"url": "*", "app": "dialer"}])", "[]", "tel:1", "dialer", true},
    {"named_program_exact_case", R"([{"url": "*", "app": "dialer"}])", "[]", "tel:1", "Dialer",
     false},
    {"named_program_not_the_default", R"([{"url": "*", "app": "dialer"}])", "[]", "tel:1",
     std::nullopt, false},
};

class ScopeAdmitsTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeAdmitsTest, DecidesRefusedEntriesFirst) {
  const ScopeCase& row = GetParam();
  context::Scope values;
  // Looping over the parse result itself keeps that temporary alive until the loop ends.
  for (const auto& value : web::Json::parse(row.allow)) values.allow.push_back(value);
  for (const auto& value : web::Json::parse(row.deny)) values.deny.push_back(value);
  OpenScope scope;
  auto added = add_scope(values, scope);
  // Stops the row here, because a scope that failed to fill would still give the expected answer
  // in the refusal rows: with nothing allowed, nothing is admitted.
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(scope_admits(scope, row.address, row.with), row.admitted);
}

INSTANTIATE_TEST_SUITE_P(Table, ScopeAdmitsTest, ::testing::ValuesIn(kScopeCases),
                         vc::test::CaseName());

// value is a single entry, not a list as in ScopeCase, and error is compared as a whole, so a
// change of wording has to be made here too.
struct BadEntryCase {
  const char* name;
  const char* value;
  const char* error;
};

// The error quotes the parsed entry printed again, not the source text: {"app": true} comes back
// as {"app":true}, without the space. Rows with two keys give them in alphabetical order, in value
// and in error alike.
const BadEntryCase kBadEntries[] = {
    {"not_a_map", R"("https://*")", R"(invalid opener scope entry "https://*": expected a map)"},
    {"neither_form", R"({"app": true})",
     R"(invalid opener scope entry {"app":true}: expected exactly one of `url` and `path`)"},
    {"both_forms", R"({"path": "/", "url": "*"})",
     R"(invalid opener scope entry {"path":"/","url":"*"}: )"
     "expected exactly one of `url` and `path`"},
    {"url_not_text", R"({"url": 1})", R"(invalid opener scope entry {"url":1}: expected a text)"},
    {"bad_glob", R"({"url": "https://[a"})",
     R"(invalid opener scope entry {"url":"https://[a"}: unclosed character class)"},
    {"bad_rule", R"({"app": 1, "url": "*"})",
     R"(invalid opener scope entry {"app":1,"url":"*"}: )"
     "`app` must be null, a boolean or a program name"},
};

class ReadScopeEntryTest : public ::testing::TestWithParam<BadEntryCase> {};

// Calls the reader directly, without add_scope, so the text is checked as the reader words it. The
// ASSERT has to come before error() is read, since a successful result holds no error.
TEST_P(ReadScopeEntryTest, RefusesOtherShapesByName) {
  auto entry = read_scope_entry(web::Json::parse(GetParam().value));
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadScopeEntryTest, ::testing::ValuesIn(kBadEntries),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::services::opener
