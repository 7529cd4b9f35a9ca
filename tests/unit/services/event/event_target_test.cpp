/*
 * Table-driven checks of event names and event targets. Each name row goes through
 * is_valid_event_name and must match its flag. Each target row is parsed as JSON and read with
 * read_event_target, which yields either a target or an error whose text is compared in full.
 * Accepted targets are also written out and read back, so reader and writer are held to the same
 * form. A last test ties the two halves of window naming together: the prefixed name must itself
 * pass the name check.
 */
#include "services/event/event_target.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::services::event {
namespace {

using vc::test::PrintTo;

struct NameCase {
  const char* name;
  // A std::string so that the "nul" row can carry its length: built from a plain literal, "a\0b"
  // would stop at "a", a valid name, and the row would test nothing.
  std::string event;
  bool valid;
};

// Letters and digits count in any script, so the rows go beyond ASCII. The empty name is accepted,
// while bytes that are not complete UTF-8 are refused.
const NameCase kNames[] = {
    {"ascii_word", "update", true},
    {"all_punctuation_allowed", "a-b/c:d_e", true},
    {"empty", "", true},
    {"greek_letters", "παράθυρο", true},
    {"cjk_letters", "窓", true},
    {"arabic_indic_digits", "٣٤", true},                // Nd of another script
    {"devanagari_digits", "१२", true},                   // Nd of another script
    {"roman_numeral", "Ⅻ", true},                       // Nl
    {"superscript_two", "x²", true},                     // No
    {"combining_vowel_sign", "हि", true},                // Mn, but Alphabetic
    {"window_event_name", "cove://close-requested", true},
    {"space", "a b", false},
    {"single_quote", "it's", false},                     // would end the script's quoted name
    {"double_quote", "a\"b", false},
    {"backslash", "a\\b", false},                        // would escape in the quoted name
    {"line_separator", "a\u2028b", false},               // ends a line in older JavaScript
    {"newline", "a\nb", false},
    {"dot", "a.b", false},
    {"emoji", "a😀", false},
    {"nul", std::string("a\0b", 3), false},
    {"invalid_utf8", "a\xff", false},
    {"truncated_utf8", "\xce", false},                   // first byte of a Greek letter only
};

class EventNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EventNameTest, AcceptsLettersDigitsAndFourMarksOnly) {
  EXPECT_EQ(is_valid_event_name(GetParam().event), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, EventNameTest, ::testing::ValuesIn(kNames), vc::test::CaseName());

struct TargetCase {
  const char* name;
  const char* json;
  // Either the target read back as JSON, or the reader's error text.
  const char* expected_json;
  // Each row sets exactly one of the two expectations and leaves the other null; the test branches
  // on expected_json alone.
  const char* expected_error;
};

// Members a kind does not use are dropped, not refused: "App" with a label reads back as
// {"kind":"App"}. An empty label still counts as present, unlike a missing one.
const TargetCase kTargets[] = {
    {"any", R"({"kind":"Any"})", R"({"kind":"Any"})", nullptr},
    {"app_ignores_label", R"({"kind":"App","label":"main"})", R"({"kind":"App"})", nullptr},
    {"any_label", R"({"kind":"AnyLabel","label":"x"})", R"({"kind":"AnyLabel","label":"x"})",
     nullptr},
    {"window", R"({"kind":"Window","label":"main"})", R"({"kind":"Window","label":"main"})",
     nullptr},
    {"webview_empty_label", R"({"kind":"Webview","label":""})", R"({"kind":"Webview","label":""})",
     nullptr},
    {"webview_window", R"({"kind":"WebviewWindow","label":"main","extra":1})",
     R"({"kind":"WebviewWindow","label":"main"})", nullptr},
    {"unknown_kind", R"({"kind":"Everywhere"})", nullptr,
     "unknown variant `Everywhere`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
     "`Webview`, `WebviewWindow`"},
    {"kind_is_case_sensitive", R"({"kind":"window","label":"main"})", nullptr,
     "unknown variant `window`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
     "`WebviewWindow`"},
    {"missing_kind", R"({"label":"main"})", nullptr, "missing field `kind`"},
    {"missing_label", R"({"kind":"Window"})", nullptr, "missing field `label`"},
    {"label_not_text", R"({"kind":"Window","label":5})", nullptr,
     "invalid type: integer `5`, expected a string"},
    {"kind_not_text", R"({"kind":1})", nullptr, "invalid type: integer `1`, expected a string"},
    {"not_an_object", R"("Any")", nullptr,
     "invalid type: string \"Any\", expected internally tagged enum EventTarget"},
};

class EventTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(EventTargetTest, ReadsKindAndLabelOrNamesTheFault) {
  const TargetCase& c = GetParam();
  auto target = read_event_target(web::Json::parse(c.json));
  if (c.expected_json) {
    // ASSERT, because the lines below dereference the target.
    ASSERT_TRUE(target) << web::json_error_text(target.error());
    // Both sides are compared as parsed JSON, so spacing in a row's text does not matter.
    EXPECT_EQ(event_target_json(*target), web::Json::parse(c.expected_json));
    // Reading the written form gives the same target back.
    auto again = read_event_target(event_target_json(*target));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *target);
  } else {
    ASSERT_FALSE(target);
    EXPECT_EQ(web::json_error_text(target.error()), c.expected_error);
  }
}

// The prefix "Table" can serve twice because GoogleTest joins it to the suite name:
// Table/EventNameTest and Table/EventTargetTest.
INSTANTIATE_TEST_SUITE_P(Table, EventTargetTest, ::testing::ValuesIn(kTargets),
                         vc::test::CaseName());

TEST(WindowEventNameTest, PrefixesTheLowerCaseBridgeName) {
  EXPECT_EQ(window_event_name("resize"), "cove://resize");
  EXPECT_TRUE(is_valid_event_name(window_event_name("scale-change")));
}

}  // namespace
}  // namespace vc::services::event
