// The portable decisions behind the backend's desktop features: the name a download is offered
// under, which pages may ask the user for permissions, and which locale names become spelling
// languages.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "src/context/permission_table.h"
#include "src/shell/app_origins.h"
#include "src/shell/download_name.h"
#include "src/shell/spelling_languages.h"

namespace vc::shell {
namespace {

// Each row of this table becomes one test case: the name is handed to gtest as the case's suffix,
// so it must be unique within its table and made of letters, digits and underscores only. The two
// tables further down follow the same rule.
struct NameCase {
  const char* name;
  // A std::string rather than a C string, so that a row can carry a NUL: the
  // newline_and_nul_replaced row passes its length, 9, because the literal would otherwise end at
  // the third character.
  std::string suggested;
  std::string expected;
};

// Lengths are counted in bytes, extension included: 296 letters plus ".pdf" come back as 196 plus
// 4, which is 200. With 195 letters before a two-byte character, that character would end at byte
// 197, past the 196 left for the stem, so it goes whole and the result is 199 bytes. Literals such
// as "\xa8" "b.txt" are split because a hex escape would otherwise swallow the b as another digit.
const NameCase kNameCases[] = {
    {"plain", "notes.txt", "notes.txt"},
    {"unicode_kept", "r\xc3\xa9sum\xc3\xa9.pdf", "r\xc3\xa9sum\xc3\xa9.pdf"},
    {"parent_folders_dropped", "../../.bashrc", "bashrc"},
    {"absolute_path_dropped", "/etc/passwd", "passwd"},
    {"windows_path_dropped", "C:\\Users\\x\\notes.txt", "notes.txt"},
    {"dot_dot_alone", "..", "download"},
    {"trailing_slash_names_nothing", "folder/", "download"},
    {"empty", "", "download"},
    {"hidden_file_made_visible", ".profile", "profile"},
    {"newline_and_nul_replaced", std::string("a\nb\0c.txt", 9), "a_b_c.txt"},
    {"escape_and_delete_replaced", "a\x1b[31m\x7f.txt", "a_[31m_.txt"},
    {"spaces_and_dots_trimmed", "  report.pdf. . ", "report.pdf"},
    {"inner_spaces_kept", "my report.pdf", "my report.pdf"},
    {"long_name_cut", std::string(300, 'a'), std::string(200, 'a')},
    // A two-byte character straddling the limit is left out whole, not cut in half.
    {"long_name_cut_at_character", std::string(199, 'a') + "\xc3\xa9tail", std::string(199, 'a')},
    {"long_name_keeps_extension", std::string(296, 'a') + ".pdf", std::string(196, 'a') + ".pdf"},
    // The cut before the extension backs up to a character boundary too.
    {"long_name_keeps_extension_cut_at_character",
     std::string(195, 'a') + "\xc3\xa9" + std::string(100, 'b') + ".pdf",
     std::string(195, 'a') + ".pdf"},
    {"long_name_extension_too_long_to_keep", std::string(250, 'a') + "." + std::string(49, 'b'),
     std::string(200, 'a')},
    {"long_name_cut_trims_before_extension", "a" + std::string(299, ' ') + ".pdf", "a.pdf"},
    {"line_separator_replaced", "a\xe2\x80\xa8" "b.txt", "a_b.txt"},
    {"paragraph_separator_replaced", "a\xe2\x80\xa9" "b.txt", "a_b.txt"},
    // U+202E RIGHT-TO-LEFT OVERRIDE would show "invoice_fdp.exe" as "invoice_exe.pdf".
    {"bidi_override_replaced", "invoice\xe2\x80\xae" "fdp.exe", "invoice_fdp.exe"},
    {"zero_width_space_replaced", "a\xe2\x80\x8b" "b.txt", "a_b.txt"},
    {"c1_control_replaced", "a\xc2\x85" "b.txt", "a_b.txt"},
    {"leading_separator_replaced_not_trimmed", "\xe2\x80\xa8.bashrc", "_.bashrc"},
    {"invalid_utf8_passes", "a\xff" "b.txt", "a\xff" "b.txt"},
};

class DownloadNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DownloadNameTest, OffersAPlainNameInTheChosenFolder) {
  EXPECT_EQ(download_file_name(GetParam().suggested), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
  const char* name;
  const char* address;
  // Whether app_page() is expected to return a page for the address.
  bool app_page;
};

// The default capability names https on the www host and on the product domain itself.
const OriginCase kOriginCases[] = {
    {"www_app", "https://www.vellumcove.com/app", true},
    {"apex_any_path", "https://vellumcove.com/s/x?y#z", true},
    {"plain_http", "http://www.vellumcove.com/app", false},
    {"other_subdomain", "https://other.vellumcove.com/app", false},
    {"other_port", "https://www.vellumcove.com:8443/app", false},
    {"lookalike_suffix", "https://www.vellumcove.com.elsewhere.test/app", false},
    {"credentials_in_front", "https://www.vellumcove.com@elsewhere.test/app", false},
    {"other_host", "https://elsewhere.test/", false},
    {"loopback", "http://cove.localhost/", false},
    {"blank", "about:blank", false},
    {"data", "data:text/html,x", false},
    {"not_an_address", "www.vellumcove.com", false},
};

class AppOriginsTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(AppOriginsTest, AdmitsOnlyTheGrantedRemoteOrigins) {
  // Static, so the default table is resolved once, when the first row runs, and later rows in the
  // same process query the same object.
  static const AppOrigins origins(context::PermissionTable::resolve_default().value());
  auto page = origins.app_page(GetParam().address);
  EXPECT_EQ(page.has_value(), GetParam().app_page);
  // Refused rows stop here, so the address is parsed again only when it was admitted;
  // not_an_address never reaches that dereference.
  if (page) {
    // The page keeps the whole address, not just its origin: for apex_any_path the path, query and
    // fragment must survive.
    EXPECT_EQ(page->serialize(), web::parse_url(GetParam().address)->serialize());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppOriginsTest, ::testing::ValuesIn(kOriginCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share this suite name because the parameterised cases are registered under
// "Cases/AppOriginsTest".
TEST(AppOriginsTest, ATableWithoutRemoteGrantsAdmitsNoPage) {
  constexpr std::string_view kLocalOnly = R"({
    "identifier": "default", "local": true, "windows": ["main"],
    "permissions": ["core:event:allow-listen"]})";
  // The address asked for below is the one the www_app row admits under the default table, so the
  // refusal comes from this capability naming no remote origin.
  auto table = context::PermissionTable::resolve(kLocalOnly, "vellumcove.com");
  ASSERT_TRUE(table) << context::permission_error_text(table.error());
  EXPECT_FALSE(AppOrigins(*table).app_page("https://www.vellumcove.com/app"));
}

struct LanguageCase {
  const char* name;
  std::vector<std::string_view> locales;
  std::vector<std::string> expected;
};

// In the first row "en_US.UTF-8" and "en_US" both reduce to en_US, "en.UTF-8" and "en" to en, and
// C is left out. A shorter form is not invented: en_GB yields no "en" unless the list has one.
// ".UTF-8" has nothing left once its encoding is cut, so it is skipped.
const LanguageCase kLanguageCases[] = {
    // What g_get_language_names() gives for LANG=en_US.UTF-8.
    {"glib_expansion", {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US", "en"}},
    {"modifier_dropped", {"de_DE.UTF-8@euro", "de_DE@euro", "de"}, {"de_DE", "de"}},
    {"several_languages_in_order", {"fr_FR", "en_GB", "fr"}, {"fr_FR", "en_GB", "fr"}},
    {"c_and_posix_only", {"C.UTF-8", "C", "POSIX"}, {}},
    {"empty_names_skipped", {"", ".UTF-8", "nl"}, {"nl"}},
};

class SpellingLanguagesTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(SpellingLanguagesTest, KeepsEachLanguageOnceInOrder) {
  // Comparing whole vectors checks order and repeats as well as content.
  EXPECT_EQ(spelling_language_candidates(GetParam().locales), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpellingLanguagesTest, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell
