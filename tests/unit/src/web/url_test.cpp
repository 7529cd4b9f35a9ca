// The URL parser's failure texts (one row per failure point, so the mapping in url_error.cpp is
// visible here) and the edge cases that matter to callers; the bulk of the standard is covered by
// url_conformance_test.cpp.
#include "src/web/url.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vc::web {
namespace {

using vc::test::PrintTo;

// input parsed against base (nullptr: none); the base must parse.
Result<Url, UrlError> parse_against(const char* input, const char* base) {
  // Without a base, a relative reference has to fail, which the "missing_scheme_no_base" row
  // relies on.
  if (base == nullptr) return parse_url(input);
  auto parsed_base = parse_url(base);
  EXPECT_TRUE(parsed_base) << "base " << base;
  // The expectation above records a bad base but does not stop the function, so this return keeps
  // the dereference below from running on an error.
  if (!parsed_base) return fail(parsed_base.error());
  // The base is passed by pointer to a local, which stays alive for the whole call.
  return parse_url(input, &*parsed_base);
}

// ---------------------------------------------------------------------------------------------
// Failure points and their texts.

struct FailureCase {
  const char* name;  // the failure point (validation error name or step)
  const char* input;
  const char* base;  // nullptr: no base
  const char* text;  // the expected error text
};

// Several failure points share one text, so the row name tells which one is meant. The numbers sit
// at the limits: port 65536 is one above the 16-bit maximum, and seven IPv6 pieces leave room for
// one more while an embedded IPv4 address needs two. "a%25b.com" is decoded to "a%b.com" before
// the check, and "%" is forbidden in a domain. Literals such as "\x8D" "b.com" are split because a
// hex escape would otherwise swallow the following "b" as another digit.
const FailureCase kFailureCases[] = {
    {"missing_scheme_no_base", "example.com/x", nullptr, "relative URL without a base"},
    {"missing_scheme_opaque_base", "x", "mailto:someone", "relative URL with a cannot-be-a-base base"},
    {"host_missing_after_userinfo", "http://user@/x", nullptr, "empty host"},
    {"host_missing_before_port", "http://:80/", nullptr, "empty host"},
    {"host_missing_special", "http:///", nullptr, "empty host"},
    {"host_missing_non_special_userinfo", "sc://user@/x", nullptr, "empty host"},
    {"port_out_of_range", "http://h:65536/", nullptr, "invalid port number"},
    {"port_invalid", "http://h:8a/", nullptr, "invalid port number"},
    {"ipv6_unclosed", "http://[::1/", nullptr, "invalid IPv6 address"},
    {"ipv6_invalid_compression", "http://[:1]/", nullptr, "invalid IPv6 address"},
    {"ipv6_too_many_pieces", "http://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid IPv6 address"},
    {"ipv6_multiple_compression", "http://[1::2::3]/", nullptr, "invalid IPv6 address"},
    {"ipv6_invalid_code_point", "http://[1:2:3:4:5:6:7:]/", nullptr, "invalid IPv6 address"},
    {"ipv6_invalid_code_point_letter", "http://[g::1]/", nullptr, "invalid IPv6 address"},
    {"ipv6_too_few_pieces", "http://[1:2:3]/", nullptr, "invalid IPv6 address"},
    {"ipv4_in_ipv6_too_many_pieces", "http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr,
     "invalid IPv6 address"},
    {"ipv4_in_ipv6_invalid_code_point", "http://[::1.2.3.]/", nullptr, "invalid IPv6 address"},
    {"ipv4_in_ipv6_leading_zero", "http://[::1.2.3.04]/", nullptr, "invalid IPv6 address"},
    {"ipv4_in_ipv6_out_of_range_part", "http://[::1.2.3.256]/", nullptr, "invalid IPv6 address"},
    {"ipv4_in_ipv6_too_few_parts", "http://[::1.2.3]/", nullptr, "invalid IPv6 address"},
    // The brackets make it IPv6 for a non-special URL too.
    {"ipv6_in_opaque_host", "sc://[1::2::3]/", nullptr, "invalid IPv6 address"},
    {"ipv4_too_many_parts", "http://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
    {"ipv4_non_numeric_part", "http://1.2.3.09/", nullptr, "invalid IPv4 address"},  // octal 09
    {"ipv4_non_numeric_hex_part", "http://0x1g.2.3.4/", nullptr, "invalid IPv4 address"},
    {"ipv4_out_of_range_part", "http://256.0.0.1/", nullptr, "invalid IPv4 address"},
    {"ipv4_out_of_range_last", "http://1.2.3.4294967296/", nullptr, "invalid IPv4 address"},
    {"ipv4_out_of_range_huge", "http://99999999999999999999999/", nullptr, "invalid IPv4 address"},
    {"host_invalid_code_point", "sc://a<b/", nullptr, "invalid domain character"},
    {"host_invalid_code_point_space", "sc://a b/", nullptr, "invalid domain character"},
    {"host_invalid_code_point_backslash", "sc://h\\a/", nullptr, "invalid domain character"},
    {"domain_to_ascii_bidi", "http://a\xD7\x90.com/", nullptr, "invalid international domain name"},
    {"domain_to_ascii_contextj", "http://a\xE2\x80\x8D" "b.com/", nullptr,
     "invalid international domain name"},
    {"domain_to_ascii_bad_punycode_with_unicode", "http://xn--a.\xC3\xA9/", nullptr,
     "invalid international domain name"},
    {"domain_invalid_utf8", "http://%FF.com/", nullptr, "invalid international domain name"},
    {"domain_empty_after_mapping", "http://%C2%AD/", nullptr, "empty host"},  // soft hyphen
    {"domain_invalid_code_point", "http://a%25b.com/", nullptr, "invalid domain character"},
    {"domain_invalid_code_point_caret", "http://a^b/", nullptr, "invalid domain character"},
    {"domain_invalid_code_point_mapped", "http://a\xEF\xBC\x9F" "b/", nullptr,
     "invalid domain character"},  // U+FF1F maps to "?"
};

class UrlFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Compares the text rather than the error value, so a row covers both the parser's choice of error
// and its wording.
TEST_P(UrlFailureTest, FailsWithItsText) {
  const FailureCase& c = GetParam();
  auto url = parse_against(c.input, c.base);
  // The streamed message is evaluated only when the assertion fails, which is when url holds a
  // value, so calling href() there is valid.
  ASSERT_FALSE(url) << c.input << " parsed as " << url->href();
  EXPECT_EQ(url_error_text(url.error()), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlFailureTest, ::testing::ValuesIn(kFailureCases),
                         vc::test::CaseName());

// This plain test can share its suite name with the parameterised one because gtest registers the
// latter under the "Table/" prefix.
TEST(UrlFailureTest, InputOf4GiBOrMoreIsRefusedBeforeReading) {
  // NOTE: the view claims 4 GiB over a tiny buffer; the size check comes before any read.
  const char tiny[] = "http://h/";
  // The claimed length is 2^32, or 4294967296 bytes. The size_t operand is needed because shifting
  // a 32-bit int by 32 is undefined. Any code that touched the view before checking its size could
  // run past the array.
  auto url = parse_url(std::string_view(tiny, size_t{1} << 32));
  ASSERT_FALSE(url);
  EXPECT_EQ(url_error_text(url.error()), "URLs more than 4 GB are not supported");
}

// ---------------------------------------------------------------------------------------------
// Successful parses: href (and the getter the row is about).

struct ParseCase {
  const char* name;
  const char* input;
  const char* base;  // nullptr: no base
  // Must be absolute and already normalised, because the test parses it a second time without a
  // base and expects the same text back.
  const char* href;
};

const ParseCase kParseCases[] = {
    // Special and non-special URLs
    {"special_lowercases_scheme_and_host", "HTTP://EXAMPLE.COM/A", nullptr, "http://example.com/A"},
    {"default_port_dropped", "https://h:443/", nullptr, "https://h/"},
    {"leading_zeros_in_port", "http://h:0080/", nullptr, "http://h/"},
    {"other_port_kept", "ws://h:443/", nullptr, "ws://h:443/"},
    {"backslash_is_slash_when_special", "http:\\\\h\\a\\b", nullptr, "http://h/a/b"},
    {"missing_slashes_when_special", "http:h/a", nullptr, "http://h/a"},
    {"many_slashes_when_special", "https:////h/a", nullptr, "https://h/a"},
    {"non_special_keeps_backslash", "sc:/a\\b/c", nullptr, "sc:/a\\b/c"},
    {"non_special_empty_host", "sc://", nullptr, "sc://"},
    {"non_special_empty_host_with_query", "sc://?x", nullptr, "sc://?x"},
    {"non_special_opaque_host_keeps_case", "sc://H%41st/", nullptr, "sc://H%41st/"},
    {"non_special_opaque_host_encodes_non_ascii", "sc://\xC3\xA9/", nullptr, "sc://%C3%A9/"},
    {"non_special_no_host_path_kept_apart", "sc:/.//p", nullptr, "sc:/.//p"},
    {"non_special_dot_dot_before_empty_segment", "web+demo:/a/..//p", nullptr, "web+demo:/.//p"},
    // Opaque paths
    {"opaque_path", "mailto:Someone@Example.com", nullptr, "mailto:Someone@Example.com"},
    {"opaque_path_keeps_space", "sc:a b", nullptr, "sc:a b"},
    {"opaque_path_space_before_query", "sc:a ?q", nullptr, "sc:a%20?q"},
    {"opaque_path_encodes_controls_only", "sc:\x01<>\"", nullptr, "sc:%01<>\""},
    {"fragment_only_against_opaque_base", "#f", "mailto:x?q", "mailto:x?q#f"},
    // Paths and relative references
    {"dot_segments", "http://h/a/./b/../c", nullptr, "http://h/a/c"},
    {"encoded_dot_segments", "http://h/a/%2e%2E/b/%2E", nullptr, "http://h/b/"},
    {"dot_dot_above_root", "http://h/../../x", nullptr, "http://h/x"},
    {"relative_path", "../x?q", "http://h/a/b/c?old#f", "http://h/a/x?q"},
    {"relative_query_only", "?n", "http://h/a/b?old#f", "http://h/a/b?n"},
    {"relative_empty_keeps_query", "", "http://h/a/b?old#f", "http://h/a/b?old"},
    {"scheme_relative", "//other/x", "https://h/a", "https://other/x"},
    {"same_scheme_without_slashes_is_relative", "http:x", "http://h/a/b", "http://h/a/x"},
    // Percent-encode sets
    {"path_set", "http://h/{a}^`\"<> ?", nullptr, "http://h/%7Ba%7D%5E%60%22%3C%3E%20?"},
    {"path_keeps_percent_and_reserved", "http://h/%zz;=@[]|", nullptr, "http://h/%zz;=@[]|"},
    {"special_query_set_encodes_apostrophe", "http://h/?'\"<> `{", nullptr,
     "http://h/?%27%22%3C%3E%20`{"},
    {"query_set_keeps_apostrophe", "sc://h/?'", nullptr, "sc://h/?'"},
    {"fragment_set", "http://h/#`<> \"{#", nullptr, "http://h/#%60%3C%3E%20%22{#"},
    {"userinfo_set", "http://a b:c@d@h/", nullptr, "http://a%20b:c%40d@h/"},
    {"userinfo_second_colon_encoded", "http://u:p:q@h/", nullptr, "http://u:p%3Aq@h/"},
    {"userinfo_empty_password_dropped", "http://u:@h/", nullptr, "http://u@h/"},
    {"non_ascii_path_utf8_encoded", "http://h/\xC3\xA9", nullptr, "http://h/%C3%A9"},
    // File URLs
    {"file_drive_letter_pipe", "file:///C|/a/../..", nullptr, "file:///C:/"},
    {"file_localhost_is_empty_host", "file://LOCALHOST/x", nullptr, "file:///x"},
    {"file_host_kept", "file://Server/share", nullptr, "file://server/share"},
    {"file_drive_letter_as_host", "file://C:/x", nullptr, "file:///C:/x"},
    {"file_relative_keeps_drive", "/x", "file:///C:/a/b", "file:///C:/x"},
    {"file_relative_new_drive", "/D:/x", "file:///C:/a/b", "file:///D:/x"},
    {"drive_letter_alone_is_a_scheme", "D:/x", "file:///C:/a/b", "d:/x"},
    {"file_backslashes", "file:c:\\a\\b", nullptr, "file:///c:/a/b"},
    {"file_query_against_file_base", "?q", "file:///C:/a", "file:///C:/a?q"},
    // IPv4 number forms
    {"ipv4_dotted", "http://127.0.0.1/", nullptr, "http://127.0.0.1/"},
    {"ipv4_hex_and_short", "http://0x7F.1/", nullptr, "http://127.0.0.1/"},
    {"ipv4_octal_whole", "http://017700000001/", nullptr, "http://127.0.0.1/"},
    {"ipv4_decimal_whole", "http://2130706433/", nullptr, "http://127.0.0.1/"},
    {"ipv4_trailing_dot", "http://1.2.3.4./", nullptr, "http://1.2.3.4/"},
    {"ipv4_bare_0x", "http://0x/", nullptr, "http://0.0.0.0/"},
    {"ipv4_percent_encoded", "http://%31.%32.3.4/", nullptr, "http://1.2.3.4/"},
    {"ipv4_fullwidth_digits", "http://\xEF\xBC\x91.2.3.4/", nullptr, "http://1.2.3.4/"},
    {"not_ipv4_when_last_part_is_a_name", "http://1.2.3.a/", nullptr, "http://1.2.3.a/"},
    {"no_ipv4_in_opaque_host", "sc://1.2.3.4.5/", nullptr, "sc://1.2.3.4.5/"},
    // IPv6 compression on output
    {"ipv6_loopback", "http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
    {"ipv6_longest_run_compressed", "http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
    {"ipv6_first_of_equal_runs", "http://[1:0:0:2:0:0:3:4]/", nullptr, "http://[1::2:0:0:3:4]/"},
    {"ipv6_single_zero_not_compressed", "http://[1:0:2:0:3:0:4:0]/", nullptr,
     "http://[1:0:2:0:3:0:4:0]/"},
    {"ipv6_trailing_zeros", "http://[1::]/", nullptr, "http://[1::]/"},
    {"ipv6_all_zero", "http://[::]/", nullptr, "http://[::]/"},
    {"ipv6_uppercase_and_leading_zeros", "http://[00AB:0:0::00cD]/", nullptr,
     "http://[ab::cd]/"},
    {"ipv6_with_ipv4", "http://[::ffff:1.2.3.4]:8080/", nullptr, "http://[::ffff:102:304]:8080/"},
    // IDNA through ICU (UTS #46, non-transitional)
    {"idna_umlaut", "http://B\xC3\xBC" "cher.de/", nullptr, "http://xn--bcher-kva.de/"},
    {"idna_sharp_s_nontransitional", "http://fa\xC3\x9F.de/", nullptr, "http://xn--fa-hia.de/"},
    {"idna_symbol", "http://\xE2\x98\x95.example/", nullptr, "http://xn--53h.example/"},
    {"idna_fullwidth_maps_to_ascii", "http://\xEF\xBD\x85x.com/", nullptr, "http://ex.com/"},
    {"idna_ideographic_full_stop", "http://a\xE3\x80\x82" "b/", nullptr, "http://a.b/"},
    {"ascii_domain_percent_decoded", "http://EX%41MPLE.com/", nullptr, "http://example.com/"},
    // CheckHyphens and VerifyDnsLength are off; an ASCII domain is only lower-cased.
    {"hyphens_allowed", "http://-a-.b--c/", nullptr, "http://-a-.b--c/"},
    {"empty_labels_allowed", "http://a..b/", nullptr, "http://a..b/"},
    {"ascii_bad_punycode_kept", "http://XN--A/", nullptr, "http://xn--a/"},
    // Input clean-up
    {"c0_and_space_trimmed", "\x01 http://h/a \x1F", nullptr, "http://h/a"},
    {"tab_and_newline_removed", "ht\ttp://h\n/a\rb", nullptr, "http://h/ab"},
    {"inner_space_kept", " http://h/ a ", nullptr, "http://h/%20a"},
    {"invalid_utf8_is_replacement_character", "http://h/\xFF\xC3", nullptr,
     "http://h/%EF%BF%BD%EF%BF%BD"},
    {"encoded_surrogate_is_three_replacements", "http://h/\xED\xA0\x80", nullptr,
     "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
};

class UrlParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParseTest, GivesHref) {
  const ParseCase& c = GetParam();
  auto url = parse_against(c.input, c.base);
  // As in the failure test, the message runs only when the assertion fails, and then url does hold
  // an error.
  ASSERT_TRUE(url) << url_error_text(url.error());
  EXPECT_EQ(url->href(), c.href);
  // The serialised form parses back to itself.
  auto again = parse_url(url->href());
  ASSERT_TRUE(again) << url_error_text(again.error());
  // Serialising must be a fixed point, otherwise a URL stored as text would change each time it is
  // loaded. For example, the path "/%7Ba%7D" must not turn into "/%257Ba%257D" on the second pass.
  EXPECT_EQ(again->href(), c.href);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlParseTest, ::testing::ValuesIn(kParseCases),
                         vc::test::CaseName());

// ---------------------------------------------------------------------------------------------
// The record and the getters.

TEST(UrlRecordTest, NullAndEmptyStayApart) {
  // There is no "//" after the scheme, so the URL has no host at all, and neither "?" nor "#"
  // occurs, so query and fragment are null too.
  auto without = parse_url("sc:/p");
  // Each delimiter is present with nothing after it, which gives an empty host, an empty query and
  // an empty fragment instead of null ones.
  auto with_empty = parse_url("sc://?#");
  ASSERT_TRUE(without && with_empty);
  EXPECT_FALSE(without->host.has_value());
  EXPECT_FALSE(without->query.has_value());
  EXPECT_FALSE(without->fragment.has_value());
  ASSERT_TRUE(with_empty->host.has_value());
  // A host has three states to tell apart: no value, a value holding EmptyHost, and a real host.
  // Checking has_value() alone would merge the last two.
  EXPECT_TRUE(std::holds_alternative<EmptyHost>(*with_empty->host));
  // Comparing an optional with "" succeeds only when it holds a value, so a null query would fail
  // here.
  EXPECT_EQ(with_empty->query, "");
  EXPECT_EQ(with_empty->fragment, "");
  // The getters show both as "".
  EXPECT_EQ(with_empty->search(), "");
  EXPECT_EQ(with_empty->hash(), "");
  // href() writes the bare "?" and "#" although search() and hash() return "". Code that needs to
  // know whether a query is present must look at the record, not at the getters.
  EXPECT_EQ(with_empty->href(), "sc://?#");
}

// Checks the position of each alternative in the host variant: IPv4, IPv6, domain, opaque host,
// empty host. Reordering the variant's types breaks this test even if parsing is unchanged. "a.b"
// appears twice to show that the scheme decides between domain and opaque host.
TEST(UrlRecordTest, HostKinds) {
  struct Row { const char* input; size_t kind; };
  const Row rows[] = {{"http://1.2.3.4/", 0}, {"http://[::1]/", 1}, {"http://a.b/", 2},
                      {"sc://a.b/", 3},       {"file:///x", 4}};
  for (const auto& row : rows) {
    auto url = parse_url(row.input);
    ASSERT_TRUE(url && url->host) << row.input;
    EXPECT_EQ(url->host->index(), row.kind) << row.input;
  }
}

// One URL with every component filled, so each getter has something to return and a mix-up between
// neighbouring parts shows.
TEST(UrlRecordTest, Getters) {
  auto url = parse_url("HTTPS://us%65r:p%40ss@[::1]:8443/a/b?q=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->protocol(), "https:");
  // Credentials keep their percent-encoding: "%65" is the letter "e", but the parser does not
  // decode it. A caller that wants the plain name must decode it.
  EXPECT_EQ(url->username, "us%65r");
  EXPECT_EQ(url->password, "p%40ss");
  // host_text() includes the port while hostname() does not, and both keep the brackets of an IPv6
  // address. The port shows because 8443 is not the default for https.
  EXPECT_EQ(url->host_text(), "[::1]:8443");
  EXPECT_EQ(url->hostname(), "[::1]");
  EXPECT_EQ(url->port_text(), "8443");
  EXPECT_EQ(url->pathname(), "/a/b");
  EXPECT_EQ(url->search(), "?q=1");
  EXPECT_EQ(url->hash(), "#frag");
  // The origin keeps the scheme, host and non-default port and drops the credentials, path, query
  // and fragment.
  EXPECT_EQ(url->origin(), "https://[::1]:8443");
  // Only "#frag" is left out. The username and password stay in the text, so this form is no
  // substitute for the origin where credentials must not appear.
  EXPECT_EQ(url->serialize(/*exclude_fragment=*/true),
            "https://us%65r:p%40ss@[::1]:8443/a/b?q=1");
}

TEST(UrlRecordTest, Origins) {
  struct Row { const char* input; const char* origin; };
  const Row rows[] = {
      {"https://a.com:443/x", "https://a.com"},
      {"ws://a.com:81/", "ws://a.com:81"},
      {"blob:https://a.com:8/uuid", "https://a.com:8"},
      {"blob:sc://a.com/uuid", "null"},  // only http(s) and file inner URLs count
      {"blob:not a url", "null"},
      {"file:///etc/passwd", "null"},
      {"sc://a.com/", "null"},
  };
  for (const auto& row : rows) {
    auto url = parse_url(row.input);
    ASSERT_TRUE(url) << row.input;
    // "null" is the literal text that stands for an opaque origin, so two URLs that both give
    // "null" must not be taken as having the same origin.
    EXPECT_EQ(url->origin(), row.origin) << row.input;
  }
}

TEST(UrlRecordTest, DefaultPortsAndSpecialSchemes) {
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  // "file" is a special scheme without a default port, so nullopt here does not mean that a scheme
  // is non-special; use is_special_scheme for that.
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("sc"), std::nullopt);
  EXPECT_TRUE(is_special_scheme("file"));
  EXPECT_FALSE(is_special_scheme("HTTP"));  // schemes are compared after lower-casing
  EXPECT_FALSE(is_special_scheme("blob"));
}

// ---------------------------------------------------------------------------------------------
// State overrides, as the setters and URL Pattern's canonicalisation use them.

struct OverrideCase {
  const char* name;
  // The starting URL, parsed without a base and then changed in place.
  const char* url;
  const char* input;
  // The state the parser starts in, which also sets how much of the input it may use: kHost
  // accepts "x.com:81" with its port, while kHostname refuses the same text.
  ParserState state;
  const char* href;   // the URL afterwards (also when the parse fails)
  const char* error;  // nullptr: success
};

const OverrideCase kOverrideCases[] = {
    {"scheme_change", "http://h:443/", "https:", ParserState::kSchemeStart, "https://h/", nullptr},
    {"scheme_special_to_non_special_refused", "http://h/", "sc:", ParserState::kSchemeStart,
     "http://h/", nullptr},
    {"scheme_to_file_with_port_refused", "http://h:1/", "file:", ParserState::kSchemeStart,
     "http://h:1/", nullptr},
    {"scheme_start_not_alpha", "http://h/", "1x:", ParserState::kSchemeStart, "http://h/",
     "relative URL without a base"},
    {"scheme_invalid_code_point", "http://h/", "ht~tp:", ParserState::kSchemeStart, "http://h/",
     "relative URL without a base"},
    {"host_with_port", "http://h/p", "x.com:81", ParserState::kHost, "http://x.com:81/p", nullptr},
    {"hostname_refuses_port", "http://h/p", "x.com:81", ParserState::kHostname, "http://h/p",
     "invalid domain character"},
    {"host_stops_at_slash", "http://h/p", "x.com/y", ParserState::kHost, "http://x.com/p",
     nullptr},
    {"empty_host_with_userinfo", "sc://u@h/p", "", ParserState::kHost, "sc://u@h/p",
     "empty host"},
    {"file_host_localhost", "file://h/p", "localhost", ParserState::kHost, "file:///p", nullptr},
    {"port", "http://h/", "8080", ParserState::kPort, "http://h:8080/", nullptr},
    {"port_default_dropped", "http://h:1/", "80", ParserState::kPort, "http://h/", nullptr},
    {"port_stops_at_non_digit", "http://h/", "81x", ParserState::kPort, "http://h:81/", nullptr},
    {"port_no_digits", "http://h:1/", "x", ParserState::kPort, "http://h:1/",
     "invalid port number"},
    {"port_out_of_range", "http://h/", "65536", ParserState::kPort, "http://h/",
     "invalid port number"},
    {"query_keeps_hash", "http://h/", "a#b", ParserState::kQuery, "http://h/?a%23b", nullptr},
    {"fragment", "http://h/", "a b", ParserState::kFragment, "http://h/#a%20b", nullptr},
};

class UrlOverrideTest : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(UrlOverrideTest, ModifiesInPlace) {
  const OverrideCase& c = GetParam();
  auto url = parse_url(c.url);
  ASSERT_TRUE(url);
  // The URL Standard's setters make the query an empty string before they run the query state, and
  // the test does the same, so the parser starts from "" and not from a null query.
  if (c.state == ParserState::kQuery) url->query.emplace();
  // The fragment gets the same preparation, for the fragment state.
  if (c.state == ParserState::kFragment) url->fragment.emplace();
  // The result carries only success or an error; the outcome itself is in *url.
  auto result = parse_url_with_override(c.input, *url, c.state);
  if (c.error == nullptr) {
    EXPECT_TRUE(result) << url_error_text(result.error());
  } else {
    // Stops here on an unexpected success, since error() on the next line needs a failed result.
    ASSERT_FALSE(result);
    EXPECT_EQ(url_error_text(result.error()), c.error);
  }
  // Checked on both paths. Each failing row expects its starting URL back, so a rejected input
  // must not leave the URL half changed.
  EXPECT_EQ(url->href(), c.href);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlOverrideTest, ::testing::ValuesIn(kOverrideCases),
                         vc::test::CaseName());

// ---------------------------------------------------------------------------------------------
// Host parser and domain to ASCII on their own (URL Pattern calls them directly).

TEST(UrlHostTest, ParseHostAndSerialize) {
  struct Row { const char* input; bool opaque; const char* serialized; };
  const Row rows[] = {
      {"EXAMPLE.com", false, "example.com"},   {"0x7f.0.0.1", false, "127.0.0.1"},
      {"[0:0::1]", false, "[::1]"},            {"EXAMPLE.com", true, "EXAMPLE.com"},
      {"a%2Fb", true, "a%2Fb"},                {"\xC3\xA9", true, "%C3%A9"},
  };
  for (const auto& row : rows) {
    // The caller decides whether the host is opaque, because a host string alone does not show
    // which kind of scheme it belongs to.
    auto host = parse_host(row.input, row.opaque);
    ASSERT_TRUE(host) << row.input;
    EXPECT_EQ(serialize_host(*host), row.serialized) << row.input;
  }
}

TEST(UrlHostTest, DomainToAscii) {
  // The name is lower-cased before encoding. The ASCII letters stay in front as "mnchen", and the
  // suffix "3ya" records the missing letter and its position.
  EXPECT_EQ(*domain_to_ascii("M\xC3\xBCnchen.DE"), "xn--mnchen-3ya.de");
  // A name that is all ASCII is only lower-cased and gets no "xn--" prefix.
  EXPECT_EQ(*domain_to_ascii("Already.Ascii"), "already.ascii");
  auto bad = domain_to_ascii("a\xE2\x80\x8D");  // a joiner without context
  ASSERT_FALSE(bad);
  // The text is the same one the host parser gives for a misplaced joiner, so callers of either
  // function report the problem in the same words.
  EXPECT_EQ(url_error_text(bad.error()), "invalid international domain name");
}

}  // namespace
}  // namespace vc::web
