/*
 * Feeds request heads to the parser and checks which of three answers comes back: a complete head,
 * a partial one that needs more bytes, or an error. The table covers the verdict, the target and
 * the number of fields for each input. The tests after it look at what the table leaves out: field
 * names and values, the method and version, where the head ends in a longer buffer, and every cut
 * of one valid head.
 */
#include "src/web/http_request_head.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vc::web {
namespace {

using vc::test::PrintTo;

using namespace std::string_view_literals;

// The parser has no such enum. kComplete and kPartial are both successful results that differ in
// the complete flag, and kInvalid is the error result.
enum class Outcome { kComplete, kPartial, kInvalid };

// One input with its expected answer. For a kInvalid row only the error is compared; its target
// and field_count are fillers, as the test returns before reading them.
struct HeadCase {
  const char* name;
  // A view, so a string built at run time must outlive the table and be set up before it.
  std::string_view input;
  Outcome outcome;
  // Must be set in each kInvalid row, because the test dereferences it there.
  std::optional<RequestHeadError> error;  // for kInvalid
  // Empty while the target is still unfinished. "GET /cb?co" reports none, since more of it may
  // follow, but "GET /cb HTTP/1" reports "/cb" because the space has ended it.
  std::optional<std::string_view> target;
  // Counts the fields whose line has fully arrived, so a partial head can have fewer than its text
  // seems to show.
  size_t field_count;
};

// Builds numbered field lines without the closing empty line: fields(2) gives "X-0: v" and "X-1:
// v", each ended by CR LF.
std::string fields(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "X-" + std::to_string(i) + ": v\r\n";
  return text;
}
// These strings stand above the table because it keeps views of them, and globals of one source
// file are initialized from top to bottom. They sit on both sides of the limit: 32 fields are
// accepted, 33 are refused.
const std::string k32Fields = "GET / HTTP/1.1\r\n" + fields(32) + "\r\n";
const std::string k33Fields = "GET / HTTP/1.1\r\n" + fields(33) + "\r\n";
// Without the final empty line the 32 fields are a valid but partial head. The next string adds a
// single "X", which begins a 33rd field and turns the same text into an error.
const std::string k32FieldsNoEnd = "GET / HTTP/1.1\r\n" + fields(32);
const std::string k32FieldsThenNameStart = "GET / HTTP/1.1\r\n" + fields(32) + "X";

constexpr auto kOk = std::nullopt;

const HeadCase kCases[] = {
    // Complete heads.
    {"simple_get", "GET /cb?code=1 HTTP/1.1\r\nHost: 127.0.0.1:5000\r\n\r\n", Outcome::kComplete, kOk, "/cb?code=1", 1},
    {"http_1_0", "GET / HTTP/1.0\r\n\r\n", Outcome::kComplete, kOk, "/", 0},
    {"bare_lf_line_ends", "GET /x HTTP/1.1\nHost: a\n\n", Outcome::kComplete, kOk, "/x", 1},
    {"mixed_line_ends", "GET /x HTTP/1.1\r\nHost: a\n\r\n", Outcome::kComplete, kOk, "/x", 1},
    {"unusual_method_token", "BREW~1 /pot HTTP/1.1\r\n\r\n", Outcome::kComplete, kOk, "/pot", 0},
    {"empty_lines_before_request_line", "\r\n\n\r\nGET / HTTP/1.1\r\n\r\n", Outcome::kComplete, kOk, "/", 0},
    {"absolute_form_target", "GET http://127.0.0.1:1/a HTTP/1.1\r\n\r\n", Outcome::kComplete, kOk, "http://127.0.0.1:1/a", 0},
    {"non_ascii_target_bytes", "GET /\xC3\xA9 HTTP/1.1\r\n\r\n", Outcome::kComplete, kOk, "/\xC3\xA9", 0},
    {"thirty_two_fields", k32Fields, Outcome::kComplete, kOk, "/", 32},
    {"empty_value", "GET / HTTP/1.1\r\nFull-Url:\r\n\r\n", Outcome::kComplete, kOk, "/", 1},
    // Partial heads: the input is a prefix of a valid head.
    {"empty_input", "", Outcome::kPartial, kOk, std::nullopt, 0},
    {"cr_before_request_line", "\r", Outcome::kPartial, kOk, std::nullopt, 0},
    {"method_cut", "GE", Outcome::kPartial, kOk, std::nullopt, 0},
    {"target_cut_is_not_reported", "GET /cb?co", Outcome::kPartial, kOk, std::nullopt, 0},
    {"target_complete_version_cut", "GET /cb HTTP/1", Outcome::kPartial, kOk, "/cb", 0},
    {"request_line_cr_cut", "GET /cb HTTP/1.1\r", Outcome::kPartial, kOk, "/cb", 0},
    {"field_cut_is_not_reported", "GET /cb HTTP/1.1\r\nHost: a\r\nFull-Url: http://x", Outcome::kPartial, kOk, "/cb", 1},
    {"field_cr_cut_is_not_reported", "GET /cb HTTP/1.1\r\nHost: a\r", Outcome::kPartial, kOk, "/cb", 0},
    {"final_cr_cut", "GET /cb HTTP/1.1\r\nHost: a\r\n\r", Outcome::kPartial, kOk, "/cb", 1},
    {"thirty_two_fields_no_end_yet", k32FieldsNoEnd, Outcome::kPartial, kOk, "/", 32},
    // Invalid heads.
    {"version_2", "GET / HTTP/2.0\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidVersion, std::nullopt, 0},
    {"version_1_2", "GET / HTTP/1.2\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidVersion, std::nullopt, 0},
    {"version_lower_case", "GET / http/1.1\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidVersion, std::nullopt, 0},
    {"version_cut_wrong_early", "GET / HTTP/2", Outcome::kInvalid, RequestHeadError::kInvalidVersion, std::nullopt, 0},
    {"no_version_http_0_9", "GET /\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidTarget, std::nullopt, 0},
    {"double_space", "GET  / HTTP/1.1\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidTarget, std::nullopt, 0},
    {"leading_space", " GET / HTTP/1.1\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidMethod, std::nullopt, 0},
    {"method_with_separator", "GE(T / HTTP/1.1\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidMethod, std::nullopt, 0},
    {"target_with_control_byte", "GET /a\x01 HTTP/1.1\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidTarget, std::nullopt, 0},
    {"junk_after_version", "GET / HTTP/1.1x\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidLineEnd, std::nullopt, 0},
    {"lone_cr_before_request_line", "\rGET / HTTP/1.1\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidLineEnd, std::nullopt, 0},
    {"space_before_colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidHeaderName, std::nullopt, 0},
    {"obsolete_line_folding", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidHeaderName, std::nullopt, 0},
    {"field_without_colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidHeaderName, std::nullopt, 0},
    {"empty_field_name", "GET / HTTP/1.1\r\n: a\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidHeaderName, std::nullopt, 0},
    {"control_byte_in_value", "GET / HTTP/1.1\r\nA: b\x7F\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidHeaderValue, std::nullopt, 0},
    {"lone_cr_in_value", "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", Outcome::kInvalid, RequestHeadError::kInvalidLineEnd, std::nullopt, 0},
    {"thirty_three_fields", k33Fields, Outcome::kInvalid, RequestHeadError::kTooManyHeaderFields, std::nullopt, 0},
    // The 33rd field is refused as soon as it begins, even before its line is complete.
    {"thirty_third_field_begins", k32FieldsThenNameStart, Outcome::kInvalid, RequestHeadError::kTooManyHeaderFields, std::nullopt, 0},
    // A short read into a zero-filled buffer: the zero bytes make the head invalid.
    {"zero_bytes_after_request_line", "GET / HTTP/1.1\r\n\0\0\0\0"sv, Outcome::kInvalid, RequestHeadError::kInvalidHeaderName, std::nullopt, 0},
    {"zero_bytes_in_value", "GET / HTTP/1.1\r\nHost: a\0\0\0"sv, Outcome::kInvalid, RequestHeadError::kInvalidHeaderValue, std::nullopt, 0},
    {"zero_bytes_in_target", "GET /cb\0\0\0"sv, Outcome::kInvalid, RequestHeadError::kInvalidTarget, std::nullopt, 0},
    {"zero_bytes_only", "\0\0\0\0"sv, Outcome::kInvalid, RequestHeadError::kInvalidMethod, std::nullopt, 0},
};

class RequestHeadTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(RequestHeadTest, ParsesAsExpected) {
  const HeadCase& c = GetParam();
  auto head = parse_request_head(c.input);
  // Errors are settled first and leave the test, so the code below may rely on a head being there.
  if (c.outcome == Outcome::kInvalid) {
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error(), *c.error) << request_head_error_text(head.error());
    return;
  }
  ASSERT_TRUE(head) << request_head_error_text(head.error());
  // Partial input is a success with complete unset, so a caller can tell "read more" from
  // "refuse".
  EXPECT_EQ(head->complete, c.outcome == Outcome::kComplete);
  EXPECT_EQ(head->target, c.target);
  EXPECT_EQ(head->fields().size(), c.field_count);
  // The length is compared for complete heads only. Each complete row ends exactly with its head,
  // so the length must equal the whole input; a row with bytes after the head would need its own
  // test.
  if (head->complete) {
    EXPECT_EQ(head->length, c.input.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RequestHeadTest, ::testing::ValuesIn(kCases), vc::test::CaseName());

// Spaces and tabs around a value are dropped, and a colon with no space after it is accepted. Two
// names that differ only in case stay two separate fields, in the order they arrived.
TEST(RequestHeadFieldsTest, KeepsNamesAndTrimsValues) {
  constexpr std::string_view kInput =
      "POST /cb HTTP/1.0\r\nHost: \t localhost:5000 \t\r\nFull-Url:http://x/#y\r\nfull-url: \r\n\r\n";
  auto head = parse_request_head(kInput);
  ASSERT_TRUE(head);
  ASSERT_TRUE(head->complete);
  EXPECT_EQ(head->method, "POST");
  EXPECT_EQ(head->version, HttpVersion::kHttp10);
  // An assertion and not an expectation, because the lines below index the fields.
  ASSERT_EQ(head->fields().size(), 3u);
  EXPECT_EQ(head->fields()[0].name, "Host");
  EXPECT_EQ(head->fields()[0].value, "localhost:5000");
  EXPECT_EQ(head->fields()[1].name, "Full-Url");
  EXPECT_EQ(head->fields()[1].value, "http://x/#y");
  EXPECT_EQ(head->fields()[2].name, "full-url");  // letter case is kept for the caller to compare
  // The value was a single space, so trimming leaves an empty string and the field is still
  // counted.
  EXPECT_EQ(head->fields()[2].value, "");
}

// Trimming touches only the ends of a value: the two spaces between "b" and "c" stay. The byte
// 0xFF is let through, unlike the control bytes 0x00 and 0x7F that the table refuses.
TEST(RequestHeadFieldsTest, ValuesMayHoldInnerSpacesAndNonAsciiBytes) {
  auto head = parse_request_head("GET / HTTP/1.1\r\nA: b  c\xFF\r\n\r\n");
  ASSERT_TRUE(head);
  ASSERT_EQ(head->fields().size(), 1u);
  EXPECT_EQ(head->fields()[0].value, "b  c\xFF");
}

TEST(RequestHeadFieldsTest, StopsAtTheEndOfTheHead) {
  constexpr std::string_view kInput = "GET / HTTP/1.1\r\n\r\nbody bytes \x01\x02";
  auto head = parse_request_head(kInput);
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->complete);
  // The request line takes 14 bytes and the two line ends 4, so the head is 18 bytes long and the
  // body starts at offset 18. The control bytes in the body raise no error because parsing has
  // stopped before them.
  EXPECT_EQ(head->length, kInput.find("body"));
}

// The listener parses a full 4048-byte buffer: a head that runs past its end is used as far as
// it was parsed, and every prefix of a complete head is partial, never invalid.
TEST(RequestHeadFieldsTest, EveryPrefixOfACompleteHeadIsPartial) {
  // Mixes an empty first line, both kinds of line end and a value with a space, so the cuts fall
  // in many different parser states.
  const std::string input = "\r\nGET /cb?x=1 HTTP/1.1\r\nHost: 127.0.0.1\nFull-Url: a b\r\n\r\n";
  // Stops one byte short of the whole text, as the full input would be complete. At n = 0 the
  // input is empty, which also counts as partial.
  for (size_t n = 0; n < input.size(); ++n) {
    auto head = parse_request_head(std::string_view(input).substr(0, n));
    ASSERT_TRUE(head) << "prefix of " << n << " bytes: " << request_head_error_text(head.error());
    EXPECT_FALSE(head->complete) << n;
  }
}

}  // namespace
}  // namespace vc::web
