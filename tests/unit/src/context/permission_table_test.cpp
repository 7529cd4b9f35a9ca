// Unit tests build with the default VC_PRODUCT_DOMAIN, "vellumcove.com".
#include "src/context/permission_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "config/default_capability.h"
#include "tests/unit/table_cases.h"

namespace vc::context {
namespace {

using vc::test::PrintTo;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Kept in the order of the table's grants map, because the first test compares the two position by
// position: "plugin:oauth|cancel" comes before "plugin:oauth|start". The access cases also use
// this list for rows that name no command, so a command added here is run against those rows as
// well.
constexpr const char* kGranted[] = {"plugin:event|listen",    "plugin:event|unlisten",
                                    "plugin:oauth|cancel",    "plugin:oauth|start",
                                    "plugin:opener|open_url", "plugin:window|set_focus"};

// Returns the same table on each call. The access test depends on that, since it compares the
// addresses of grants taken from two separate calls.
const PermissionTable& table() {
  static const PermissionTable resolved = PermissionTable::resolve_default().value();
  return resolved;
}

// Turns globs back into their source texts, so that matchers compare and print plain strings.
std::vector<std::string> glob_texts(const std::vector<web::Glob>& globs) {
  std::vector<std::string> texts;
  for (const web::Glob& glob : globs) texts.push_back(glob.pattern());
  return texts;
}

// Returns the names in the map's own iteration order, so an ElementsAre on the result checks the
// order as well as the content.
template <class Map>
std::vector<std::string> keys(const Map& map) {
  std::vector<std::string> names;
  for (const auto& [name, value] : map) names.push_back(name);
  return names;
}

// The order of the three grants is the same for each command: local page, www host, bare domain.
// expected_grant in the access cases counts them from 1, so a new grant placed before these would
// shift those numbers.
TEST(PermissionTableTest, GrantsSixCommandsThreeGrantsEachInOrder) {
  EXPECT_THAT(keys(table().grants()), ElementsAre(kGranted[0], kGranted[1], kGranted[2],
                                                  kGranted[3], kGranted[4], kGranted[5]));
  for (const char* command : kGranted) {
    SCOPED_TRACE(command);
    auto grants = table().grants_for(command);
    ASSERT_TRUE(grants);
    // ASSERT, because the lines below index up to 2 and would read past a shorter list.
    ASSERT_EQ(grants->size(), 3u);
    EXPECT_TRUE((*grants)[0].context.is_local());
    // ASSERT for the two remote grants, as the next lines look into context.remote.
    ASSERT_FALSE((*grants)[1].context.is_local());
    ASSERT_FALSE((*grants)[2].context.is_local());
    EXPECT_EQ((*grants)[1].context.remote->text, "https://www.vellumcove.com/*");
    EXPECT_EQ((*grants)[2].context.remote->text, "https://vellumcove.com/*");
    for (const Grant& grant : *grants) {
      // The grants name a window but no webview, so the window label decides alone: access rows
      // with an empty webview label are still admitted.
      EXPECT_THAT(glob_texts(grant.window_labels), ElementsAre("main"));
      EXPECT_TRUE(grant.webview_labels.empty());
      EXPECT_FALSE(grant.command_scope);
    }
    // Any path (the text names "/*"), query and fragment (widened); the default port only.
    const web::UrlPattern& www = (*grants)[1].context.remote->pattern;
    EXPECT_EQ(www.protocol(), "https");
    EXPECT_EQ(www.hostname(), "www.vellumcove.com");
    // An empty port stands for the default port of the scheme. So https on port 8443 is refused in
    // the access cases, while an explicit 443 is dropped by the URL parser and matches.
    EXPECT_EQ(www.port(), "");
    EXPECT_EQ(www.pathname(), "/*");
    EXPECT_EQ(www.search(), "*");
    EXPECT_EQ(www.hash(), "*");
  }
}

// With no denials in the table, the refusals in the access cases below come from no grant
// matching, not from a denial that overrides one.
TEST(PermissionTableTest, DenialsAndCommandScopesAreEmpty) {
  EXPECT_TRUE(table().denials().empty());
  EXPECT_TRUE(table().command_scopes().empty());
  for (const char* command : kGranted) EXPECT_FALSE(table().denial_for(command)) << command;
  for (uint64_t number : {0u, 1u, 42u}) EXPECT_FALSE(table().command_scope(number)) << number;
}

// A scope is found by the facility's bare name: "opener" has one, "plugin:opener" gives null. A
// facility whose commands are granted but which has no scope values, such as oauth, gives null
// too, not an empty scope.
TEST(PermissionTableTest, OpenerGlobalScopeAllowsFourAddressFormsInOrder) {
  EXPECT_THAT(keys(table().global_scopes()), ElementsAre("opener"));
  const Scope* opener = table().global_scope("opener");
  ASSERT_TRUE(opener);
  // The entries stay raw JSON and carry no "app" key. The opener reads such an entry as the
  // default program only, which is why its tests refuse any call that names a program. mailto and
  // tel have no slashes in their patterns, while the two web forms require them.
  EXPECT_THAT(opener->allow,
              ElementsAre(web::Json{{"url", "mailto:*"}}, web::Json{{"url", "tel:*"}},
                          web::Json{{"url", "http://*"}}, web::Json{{"url", "https://*"}}));
  EXPECT_TRUE(opener->deny.empty());
  for (const char* facility : {"oauth", "core:window", "window", "plugin:opener", ""}) {
    EXPECT_FALSE(table().global_scope(facility)) << facility;
  }
}

// The catalogue holds what can be granted, not what is: open_path has its permissions here
// although it is not among the granted commands.
TEST(PermissionTableTest, CatalogueHoldsTheKnownFacilities) {
  const auto& catalogue = table().catalogue();
  EXPECT_THAT(keys(catalogue), ElementsAre("__app-acl__", "core", "core:event", "core:window",
                                           "oauth", "opener"));

  const FacilityPermissions& app = catalogue.at("__app-acl__");
  EXPECT_TRUE(app.permissions.empty());
  EXPECT_FALSE(app.default_set);
  EXPECT_THAT(keys(app.sets), ElementsAre("shell-ipc"));
  // Inside a set a permission is named with its facility, "oauth:allow-start", while the
  // facility's own map uses "allow-start". These seven permissions give six commands, because
  // "opener:allow-default-urls" allows no command and only adds scope values.
  EXPECT_THAT(app.sets.at("shell-ipc").permissions,
              ElementsAre("core:event:allow-listen", "core:event:allow-unlisten",
                          "core:window:allow-set-focus", "opener:allow-open-url",
                          "opener:allow-default-urls", "oauth:allow-start", "oauth:allow-cancel"));

  const FacilityPermissions& core = catalogue.at("core");
  EXPECT_TRUE(core.permissions.empty());
  ASSERT_TRUE(core.default_set);
  // A set may name facilities that the catalogue does not hold: of these nine only core:event and
  // core:window are keys in it. Resolving the default capability succeeds all the same.
  EXPECT_THAT(core.default_set->permissions,
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));

  const FacilityPermissions& oauth = catalogue.at("oauth");
  EXPECT_THAT(keys(oauth.permissions),
              ElementsAre("allow-cancel", "allow-start", "deny-cancel", "deny-start"));
  // An allow permission fills only the allowed list and a deny permission only the denied one; the
  // four checks look at one permission of each kind.
  EXPECT_THAT(oauth.permissions.at("allow-start").allowed_commands, ElementsAre("start"));
  EXPECT_TRUE(oauth.permissions.at("allow-start").denied_commands.empty());
  EXPECT_THAT(oauth.permissions.at("deny-cancel").denied_commands, ElementsAre("cancel"));
  EXPECT_TRUE(oauth.permissions.at("deny-cancel").allowed_commands.empty());
  EXPECT_FALSE(oauth.default_set);

  const FacilityPermissions& opener = catalogue.at("opener");
  EXPECT_THAT(keys(opener.permissions),
              ElementsAre("allow-default-urls", "allow-open-path", "allow-open-url",
                          "allow-reveal-item-in-dir", "deny-open-path", "deny-open-url",
                          "deny-reveal-item-in-dir"));
  // A permission may consist of scope values alone. The four values are the address forms that the
  // global scope test finds under "opener". scope_deny is unset here, which is not the same as an
  // empty list.
  const Permission& default_urls = opener.permissions.at("allow-default-urls");
  EXPECT_TRUE(default_urls.allowed_commands.empty());
  EXPECT_TRUE(default_urls.denied_commands.empty());
  ASSERT_TRUE(default_urls.scope_allow);
  EXPECT_EQ(default_urls.scope_allow->size(), 4u);
  EXPECT_FALSE(default_urls.scope_deny);
  // Permission names are in kebab case and the commands they allow in snake case:
  // "allow-reveal-item-in-dir" allows "reveal_item_in_dir". Look-ups by command need the second
  // form.
  EXPECT_THAT(opener.permissions.at("allow-reveal-item-in-dir").allowed_commands,
              ElementsAre("reveal_item_in_dir"));
  EXPECT_THAT(opener.permissions.at("deny-open-path").denied_commands, ElementsAre("open_path"));
  ASSERT_TRUE(opener.default_set);
  EXPECT_THAT(opener.default_set->permissions,
              ElementsAre("allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"));

  // One allow and one deny permission per command our layer implements.
  EXPECT_EQ(catalogue.at("core:event").permissions.size(), 2 * std::size(kEventCommands));
  EXPECT_EQ(catalogue.at("core:window").permissions.size(), 2 * std::size(kWindowCommands));
  EXPECT_THAT(catalogue.at("core:window").permissions.at("allow-internal-toggle-maximize")
                  .allowed_commands,
              ElementsAre("internal_toggle_maximize"));
  // core and the application's own entry are left out because their permission maps are empty, as
  // checked above.
  for (const char* facility : {"core:event", "core:window", "opener", "oauth"}) {
    for (const auto& [name, permission] : catalogue.at(facility).permissions) {
      EXPECT_FALSE(permission.platforms) << facility << ":" << name;
      EXPECT_FALSE(permission.version) << facility << ":" << name;
    }
  }
}

// nullptr as command: every one of the six granted commands. nullptr as origin: a local page.
// expected_grant: the 1-based order of the one grant that admits the caller, 0 for a refusal.
struct AccessCase {
  const char* name;
  const char* command;
  const char* origin;
  const char* window_label;
  const char* webview_label;
  int expected_grant;
};

// Most rows change one part of an admitted call. The lookalike hosts would pass if the host
// pattern matched a part of the name instead of all of it. window_other and window_empty have the
// webview label "main" and are still refused, so a webview label cannot stand in for the window's.
// For http, 443 is not the default port and stays in the URL, but the scheme differs anyway.
const AccessCase kAccessCases[] = {
    {"www_app", nullptr, "https://www.vellumcove.com/app", "main", "main", 2},
    {"www_root", nullptr, "https://www.vellumcove.com/", "main", "main", 2},
    {"www_path_query_fragment", nullptr, "https://www.vellumcove.com/s/a/b?x=1&y#top", "main",
     "main", 2},
    {"www_empty_query_and_fragment", nullptr, "https://www.vellumcove.com/login?#", "main", "", 2},
    // The URL parser drops the default port, so this is the same origin.
    {"www_explicit_default_port", nullptr, "https://www.vellumcove.com:443/app", "main", "", 2},
    // The URL parser lower-cases the host.
    {"www_upper_case_host", nullptr, "https://WWW.VELLUMCOVE.COM/app", "main", "", 2},
    {"apex_path", nullptr, "https://vellumcove.com/reset-password", "main", "main", 3},
    {"apex_query_fragment", nullptr, "https://vellumcove.com/?next=/app#x", "main", "main", 3},
    {"www_other_port", nullptr, "https://www.vellumcove.com:8443/app", "main", "", 0},
    {"apex_other_port", nullptr, "https://vellumcove.com:444/", "main", "", 0},
    {"http_www", nullptr, "http://www.vellumcove.com/app", "main", "", 0},
    {"http_apex", nullptr, "http://vellumcove.com/app", "main", "", 0},
    {"http_www_port_443", nullptr, "http://www.vellumcove.com:443/app", "main", "", 0},
    {"other_subdomain", nullptr, "https://app.vellumcove.com/app", "main", "", 0},
    {"nested_www_subdomain", nullptr, "https://www.www.vellumcove.com/app", "main", "", 0},
    {"other_host", nullptr, "https://example.com/app", "main", "", 0},
    {"lookalike_suffix", nullptr, "https://www.vellumcove.com.example.net/app", "main", "", 0},
    {"lookalike_prefix", nullptr, "https://evilvellumcove.com/app", "main", "", 0},
    {"trailing_dot_host", nullptr, "https://www.vellumcove.com./app", "main", "", 0},
    {"other_scheme_wss", nullptr, "wss://www.vellumcove.com/app", "main", "", 0},
    {"window_other", nullptr, "https://www.vellumcove.com/app", "other", "main", 0},
    {"window_prefix_of_main", nullptr, "https://www.vellumcove.com/app", "mai", "", 0},
    {"window_main_suffixed", nullptr, "https://www.vellumcove.com/app", "main2", "", 0},
    {"window_upper_case", nullptr, "https://www.vellumcove.com/app", "Main", "", 0},
    {"window_empty", nullptr, "https://www.vellumcove.com/app", "", "main", 0},
    {"local_main", nullptr, nullptr, "main", "main", 1},
    {"local_other_window", nullptr, nullptr, "other", "main", 0},
    {"open_path", "plugin:opener|open_path", "https://www.vellumcove.com/app", "main", "main", 0},
    {"reveal_item_in_dir", "plugin:opener|reveal_item_in_dir", "https://www.vellumcove.com/app",
     "main", "main", 0},
    {"window_close", "plugin:window|close", "https://www.vellumcove.com/app", "main", "main", 0},
    {"event_emit", "plugin:event|emit", "https://www.vellumcove.com/app", "main", "main", 0},
    {"window_minimize", "plugin:window|minimize", "https://www.vellumcove.com/app", "main", "main",
     0},
    {"window_minimize_local", "plugin:window|minimize", nullptr, "main", "main", 0},
    {"app_command", "greet", "https://www.vellumcove.com/app", "main", "main", 0},
    {"app_command_local", "greet", nullptr, "main", "main", 0},
    // Look-ups use the exact text: no case folding, trimming or kebab-case form.
    {"kebab_case_name", "plugin:window|set-focus", "https://www.vellumcove.com/app", "main", "main",
     0},
    {"core_prefix_kept", "plugin:core:window|set_focus", "https://www.vellumcove.com/app", "main",
     "main", 0},
    {"trailing_space", "plugin:window|set_focus ", "https://www.vellumcove.com/app", "main", "main",
     0},
    {"upper_case_facility", "plugin:Window|set_focus", "https://www.vellumcove.com/app", "main",
     "main", 0},
};

class PermissionAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(PermissionAccessTest, MatchesGrantsByOriginAndLabel) {
  const AccessCase& row = GetParam();
  // An unset origin means a local page, so rows with a null origin skip the parsing below. For the
  // others value() expects a URL that parses; a refused origin still has to be a valid URL.
  Caller caller{.remote_origin = std::nullopt,
                .window_label = row.window_label,
                .webview_label = row.webview_label};
  if (row.origin) caller.remote_origin = web::parse_url(row.origin).value();
  std::vector<const char*> commands(std::begin(kGranted), std::end(kGranted));
  // A row that names a command replaces the whole list, so it runs once; a row without one runs
  // for all six granted commands.
  if (row.command) commands = {row.command};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    std::vector<const Grant*> matching = table().matching_grants(command, caller);
    // A command without any grant, such as "greet", gives an empty list as well, so refused rows
    // do not need grants_for to find anything.
    if (row.expected_grant == 0) {
      EXPECT_TRUE(matching.empty());
      continue;
    }
    // The three origins exclude one another, so one caller can match one grant at most. The ASSERT
    // also guards the index below.
    ASSERT_EQ(matching.size(), 1u);
    // Compares addresses, not contents: the result has to point to the table's own grant. An
    // expected_grant of 2 is index 1, the grant for the www host.
    EXPECT_EQ(matching[0], &(*table().grants_for(command))[row.expected_grant - 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PermissionAccessTest, ::testing::ValuesIn(kAccessCases),
                         vc::test::CaseName());

// text with the first occurrence of from replaced.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  // A text that is not found fails the check and comes back unchanged, so a reworded capability
  // shows up here and not only as a puzzling result later.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The compiled-in capability with one value replaced.
std::string capability_with(std::string_view from, std::string_view to) {
  // Edits a copy of the source text, in which the domain is still the placeholder {domain}. from
  // therefore has to contain the placeholder and not the real domain, which resolve fills in
  // later.
  return replaced(std::string(config::kDefaultCapabilityJson), from, to);
}

TEST(PermissionTableTest, ProductDomainFillsTheOriginPatterns) {
  PermissionTable other = PermissionTable::resolve(config::kDefaultCapabilityJson, "example.org")
                              .value();
  auto grants = other.grants_for("plugin:window|set_focus");
  ASSERT_TRUE(grants);
  EXPECT_EQ((*grants)[1].context.remote->text, "https://www.example.org/*");
  EXPECT_EQ((*grants)[2].context.remote->text, "https://example.org/*");
  Caller caller{web::parse_url("https://example.org/app").value(), "main", ""};
  EXPECT_EQ(other.matching_grants("plugin:window|set_focus", caller).size(), 1u);
  // Changes only the origin of the caller admitted above. The default domain is now refused, which
  // shows that it comes in through the argument and is not fixed in the patterns.
  caller.remote_origin = web::parse_url("https://vellumcove.com/app").value();
  EXPECT_TRUE(other.matching_grants("plugin:window|set_focus", caller).empty());
}

// A pattern that names no path (or only "/"), query or fragment still accepts any of them.
TEST(PermissionTableTest, WidensUnnamedPathQueryAndFragment) {
  // The inner call shortens the www pattern to end in "/", the outer one strips the path from the
  // bare domain's pattern. The quotes are part of both search texts, so each replaces a whole JSON
  // string.
  std::string capability = replaced(
      capability_with("\"https://www.{domain}/*\"", "\"https://www.{domain}/\""),
      "\"https://{domain}/*\"", "\"https://{domain}\"");
  PermissionTable widened = PermissionTable::resolve(capability, "vellumcove.com").value();
  auto grants = widened.grants_for("plugin:event|listen");
  ASSERT_TRUE(grants);
  for (size_t index : {1u, 2u}) {
    const OriginPattern& origin = *(*grants)[index].context.remote;
    SCOPED_TRACE(origin.text);
    EXPECT_EQ(origin.pattern.pathname(), "*");
    EXPECT_EQ(origin.pattern.search(), "*");
    EXPECT_EQ(origin.pattern.hash(), "*");
  }
  // text keeps the pattern as the capability gives it, with the domain filled in; the widening
  // shows only in pattern.
  EXPECT_EQ((*grants)[1].context.remote->text, "https://www.vellumcove.com/");
  EXPECT_EQ((*grants)[2].context.remote->text, "https://vellumcove.com");
  for (const char* url : {"https://www.vellumcove.com/app/x?y#z", "https://vellumcove.com/s/1?q"}) {
    Caller caller{web::parse_url(url).value(), "main", ""};
    EXPECT_EQ(widened.matching_grants("plugin:event|listen", caller).size(), 1u) << url;
  }
}

// capability is a std::string and not a plain pointer like the other texts, because most rows
// build it at run time and the row has to own it.
struct BadCapabilityCase {
  const char* name;
  std::string capability;
  PermissionErrorKind kind;
  const char* text;  // a part of the error text
};

class BadCapabilityTest : public ::testing::TestWithParam<BadCapabilityCase> {};

// Checks the kind exactly but the text only in part, so a row can pin the value at fault without
// the full wording of the parser's reason. The ASSERT keeps error() from being read on a table
// that did resolve.
TEST_P(BadCapabilityTest, FailsResolution) {
  const BadCapabilityCase& row = GetParam();
  auto resolved = PermissionTable::resolve(row.capability, "vellumcove.com");
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().kind, row.kind);
  EXPECT_THAT(permission_error_text(resolved.error()), HasSubstr(row.text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCapabilityTest,
    ::testing::Values(
        BadCapabilityCase{"origin_unclosed_group",
                          capability_with("https://{domain}/*", "https://{domain}/(a"),
                          PermissionErrorKind::kInvalidOriginPattern,
                          "invalid origin pattern \"https://vellumcove.com/(a\": "},
        BadCapabilityCase{"origin_bad_protocol",
                          capability_with("https://www.{domain}/*", "(caf\u00e9)://x/*"),
                          PermissionErrorKind::kInvalidOriginPattern, "invalid origin pattern"},
        BadCapabilityCase{"origin_bad_hostname", capability_with("https://{domain}/*", "https://a b/*"),
                          PermissionErrorKind::kInvalidOriginPattern, "\"https://a b/*\""},
        BadCapabilityCase{"window_glob_unclosed", capability_with("[\"main\"]", "[\"[main\"]"),
                          PermissionErrorKind::kInvalidLabelPattern,
                          "invalid label pattern \"[main\": unclosed character class"},
        BadCapabilityCase{"webview_glob_reversed", capability_with("\"webviews\": []",
                                                                   "\"webviews\": [\"[z-a]\"]"),
                          PermissionErrorKind::kInvalidLabelPattern, "\"[z-a]\""},
        BadCapabilityCase{"unknown_permission",
                          capability_with("\"oauth:allow-cancel\"", "\"oauth:allow-everything\""),
                          PermissionErrorKind::kUnknownPermission,
                          "unknown permission \"oauth:allow-everything\""},
        BadCapabilityCase{"unknown_app_set", capability_with("[\"shell-ipc\"]", "[\"shell\"]"),
                          PermissionErrorKind::kUnknownPermission, "\"shell\""},
        BadCapabilityCase{"not_json", "{\"identifier\": ", PermissionErrorKind::kInvalidCapability,
                          "invalid capability: "},
        BadCapabilityCase{"windows_not_a_list", capability_with("[\"main\"]", "\"main\""),
                          PermissionErrorKind::kInvalidCapability, "`windows`"}),
    vc::test::CaseName());

}  // namespace
}  // namespace vc::context
