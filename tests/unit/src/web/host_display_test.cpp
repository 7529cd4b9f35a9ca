// The host as the user is shown it: punycode decoded only for labels that cannot pass for
// another name.
#include "src/web/host_display.h"

#include <gtest/gtest.h>

#include "tests/unit/table_cases.h"

namespace vc::web {
namespace {

using vc::test::PrintTo;

struct HostCase {
  const char* name;
  const char* host;
  const char* shown;
};

const HostCase kHostCases[] = {
    {"ascii", "www.vellumcove.com", "www.vellumcove.com"},
    {"ipv4", "192.0.2.1", "192.0.2.1"},
    {"ipv6", "[2001:db8::1]", "[2001:db8::1]"},
    {"latin_decoded", "xn--bcher-kva.example", "b\xc3\xbc" "cher.example"},
    {"latin_subdomain_decoded", "www.xn--mnchen-3ya.de", "www.m\xc3\xbc" "nchen.de"},
    {"japanese_kanji_and_kana_decoded", "xn--r8jz45g.jp", "\xe4\xbe\x8b\xe3\x81\x88.jp"},
    {"greek_with_latin_top_level_stays_ascii", "xn--hxakic4aa.com", "xn--hxakic4aa.com"},
    // Cyrillic "аррӏе": a whole-script look-alike of a Latin name.
    {"cyrillic_lookalike_stays_ascii", "xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
    // Latin "p", "ypal" around a Cyrillic "а".
    {"mixed_script_stays_ascii", "xn--pypal-4ve.com", "xn--pypal-4ve.com"},
    {"cyrillic_under_cyrillic_top_level_decoded", "xn--e1afmkfd.xn--p1ai",
     "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.\xd1\x80\xd1\x84"},
    {"invalid_punycode_stays_ascii", "xn--a.example", "xn--a.example"},
    {"final_dot_kept", "xn--bcher-kva.example.", "b\xc3\xbc" "cher.example."},
};

class HostDisplayTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostDisplayTest, DecodesOnlyLabelsThatCannotPassForAnotherName) {
  EXPECT_EQ(display_host(GetParam().host), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, HostDisplayTest, ::testing::ValuesIn(kHostCases),
                         vc::test::CaseName());

struct AddressCase {
  const char* name;
  const char* address;
  const char* host;    // as display_address_host shows it
  const char* origin;  // as display_address_origin shows it
};

const AddressCase kAddressCases[] = {
    {"host_only", "https://www.vellumcove.com/app", "www.vellumcove.com",
     "https://www.vellumcove.com"},
    {"other_port_shown", "https://www.vellumcove.com:8443/app", "www.vellumcove.com:8443",
     "https://www.vellumcove.com:8443"},
    {"default_port_left_out", "https://www.vellumcove.com:443/app", "www.vellumcove.com",
     "https://www.vellumcove.com"},
    // A page that fails an address on purpose writes the path, query, fragment and user name.
    {"hostile_path_left_out",
     "https://session-expired.example/YOUR-VELLUMCOVE-ACCOUNT-IS-LOCKED/"
     "call-support-at-555-0100?now=1#urgent",
     "session-expired.example", "https://session-expired.example"},
    {"credentials_left_out", "https://www.vellumcove.com:support@evil.example/",
     "evil.example", "https://evil.example"},
    {"http_keeps_its_scheme", "http://files.example/a.txt", "files.example",
     "http://files.example"},
    {"idn_decoded", "https://B\xc3\xbc" "cher.example/x", "b\xc3\xbc" "cher.example",
     "https://b\xc3\xbc" "cher.example"},
    {"idn_lookalike_as_punycode", "https://\xd0\xb0\xd1\x80\xd1\x80\xd3\x8f\xd0\xb5.com/",
     "xn--80ak6aa92e.com", "https://xn--80ak6aa92e.com"},
    {"ipv6", "http://[2001:db8::1]:8080/", "[2001:db8::1]:8080", "http://[2001:db8::1]:8080"},
    // A page's export: its origin is that of the document that made it.
    {"blob_has_its_makers_origin",
     "blob:https://files.example/0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0", "",
     "https://files.example"},
    {"blob_of_an_opaque_origin", "blob:null/0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0", "", ""},
    {"file_is_opaque", "file:///home/user/notes.txt", "", ""},
    {"not_an_address", "not an address", "", ""},
    {"no_host", "data:text/html,YOUR-ACCOUNT-IS-LOCKED", "", ""},
};

class AddressDisplayTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressDisplayTest, ShowsTheSchemeHostAndPortOnly) {
  EXPECT_EQ(display_address_host(GetParam().address), GetParam().host);
  EXPECT_EQ(display_address_origin(GetParam().address), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(Table, AddressDisplayTest, ::testing::ValuesIn(kAddressCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::web
