// The renderer with its HTML escaper (the shell's own pages): every value is escaped for element
// text and quoted attributes, and a page and its values must agree exactly. (Its JavaScript
// escaper is tested with the bridge's page scripts.)
#include "src/shell/page_template.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::shell {
namespace {

// The text is a std::string because the NUL row needs its length given: a const char* would end at
// the first zero byte. The expected side holds no NUL, so a plain literal serves there.
struct EscapeCase {
  const char* name;
  std::string text;
  const char* expected;
};

// Literals are split before a "b" because a hex escape takes every hex digit that follows, so
// "\x01b" would be one escape and not a control character followed by a letter. The C1 rows hold
// UTF-8: c2 9f is U+009F, which comes out as the reference 9f, not as a reference for each byte.
const EscapeCase kEscapeCases[] = {
    {"plain_text_unchanged", "https://www.vellumcove.com/app", "https://www.vellumcove.com/app"},
    {"markup", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"breaks_out_of_double_quoted_attribute", "\" onclick=\"x", "&quot; onclick=&quot;x"},
    {"breaks_out_of_single_quoted_attribute", "' onclick='x", "&apos; onclick=&apos;x"},
    // A character reference in an address must show as typed, not as the character.
    {"character_reference", "?q=&lt;b&gt;", "?q=&amp;lt;b&amp;gt;"},
    {"invalid_utf8_repaired", std::string("a\xff" "b"), "a\xef\xbf\xbd" "b"},
    {"non_ascii_kept", "caf\xc3\xa9", "caf\xc3\xa9"},
    {"control_character_as_reference", "a\x01" "b", "a&#x1;b"},
    {"tab_and_line_breaks_kept", "a\tb\nc\rd", "a\tb\nc\rd"},
    {"delete_as_reference", "a\x7f" "b", "a&#x7f;b"},
    {"c1_control_as_reference", "a\xc2\x9f" "b", "a&#x9f;b"},
    // NEL is the one C1 control that XML allows as it is.
    {"next_line_kept", "a\xc2\x85" "b", "a\xc2\x85" "b"},
    {"nul_repaired", std::string("a\0b", 3), "a\xef\xbf\xbd" "b"},
};

class EscapeHtmlTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeHtmlTest, EscapesForTextAndQuotedAttributes) {
  EXPECT_EQ(escape_html(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EscapeHtmlTest, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One value serves every use of its name: label is given once and fills both places. The target
// shows that an ampersand and quotes inside an address are escaped too, so the value cannot end
// the href early.
TEST(RenderHtmlTest, FillsEveryPlaceholderWithItsEscapedValue) {
  auto page = render_html("<a href=\"{{target}}\">{{label}}</a> {{label}}",
                          {{"target", "https://x.test/?a=1&b=\"2\""}, {"label", "<Retry>"}});
  // Stops here on an error, since the next check dereferences the result; the message then shows
  // the renderer's own reason.
  ASSERT_TRUE(page) << template_error_text(page.error());
  EXPECT_EQ(*page,
            "<a href=\"https://x.test/?a=1&amp;b=&quot;2&quot;\">&lt;Retry&gt;</a> &lt;Retry&gt;");
}

// Filled-in text is not scanned again. The value of a keeps its braces, and only the page's own
// second placeholder becomes x; a second pass over the result would give "xx".
TEST(RenderHtmlTest, AValueThatLooksLikeAPlaceholderIsNotFilledIn) {
  auto page = render_html("{{a}}{{b}}", {{"a", "{{b}}"}, {"b", "x"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, "{{b}}x");
}

struct TemplateErrorCase {
  const char* name;
  const char* source;
  TemplateErrorKind kind;
  const char* text;
};

// The malformed rows quote the page from the opening braces to its end. They also leave address
// unused, yet the malformed placeholder is what gets reported. An upper-case name is refused as
// malformed, not looked up as an unknown one.
const TemplateErrorCase kTemplateErrorCases[] = {
    {"unknown_placeholder", "<p>{{address}} {{reason}}</p>",
     TemplateErrorKind::kUnknownPlaceholder, "page placeholder `reason` has no value"},
    {"unused_value", "<p>nothing</p>", TemplateErrorKind::kUnusedValue,
     "page value `address` is not used"},
    {"unclosed", "<p>{{address</p>", TemplateErrorKind::kMalformedPlaceholder,
     "malformed page placeholder near `{{address</p>`"},
    {"empty_name", "<p>{{}}</p>", TemplateErrorKind::kMalformedPlaceholder,
     "malformed page placeholder near `{{}}</p>`"},
    {"upper_case_name", "<p>{{Address}}</p>", TemplateErrorKind::kMalformedPlaceholder,
     "malformed page placeholder near `{{Address}}</p>`"},
};

class RenderHtmlErrorTest : public ::testing::TestWithParam<TemplateErrorCase> {};

// Every row renders with the same single value, address, so a row's source alone decides the
// disagreement: asking for reason as well, using nothing, or writing the placeholder wrongly.
TEST_P(RenderHtmlErrorTest, RefusesAPageAndValuesThatDisagree) {
  auto page = render_html(GetParam().source, {{"address", "https://x.test/"}});
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().kind, GetParam().kind);
  EXPECT_EQ(template_error_text(page.error()), GetParam().text);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RenderHtmlErrorTest, ::testing::ValuesIn(kTemplateErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell
