// The navigation gate's question line: what the web process writes is what the UI process reads,
// and anything else on the socket is not taken for a question.
#include "src/shell/gtk/web_process/navigation_gate_protocol.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vc::shell::gtk::web_process {
namespace {

using vc::test::PrintTo;

struct RoundTripCase {
  const char* name;
  uint64_t page_id;
  const char* address;
};

// The last row is the top of the range, 18446744073709551615; one more than that is the overflow
// row of kRejects, so the two tables pin the limit from both sides.
const RoundTripCase kRoundTrips[] = {
    {"first_page", 1, "https://www.vellumcove.com/pricing"},
    {"query_and_fragment", 42, "https://www.vellumcove.com/go?redirect-to=%2Fapp#top"},
    {"largest_page_id", UINT64_MAX, "http://vellumcove.com/"},
};

class QuestionRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(QuestionRoundTripTest, ParsesWhatWasFormatted) {
  const std::string line = format_question(GetParam().page_id, GetParam().address);
  // The formatted line ends in a newline that parse_question is not given: the test cuts off
  // exactly that one character before parsing.
  ASSERT_EQ(line.back(), '\n');
  const std::optional<GateQuestion> question =
      parse_question(std::string_view(line).substr(0, line.size() - 1));
  // An ASSERT, because the lines below dereference the optional.
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->page_id, GetParam().page_id);
  EXPECT_EQ(question->address, GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Table, QuestionRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         vc::test::CaseName());

struct RejectCase {
  const char* name;
  // A string_view rather than a const char*, so that a row can carry a NUL byte. The
  // nul_in_address row gives its length itself: 17 characters up to the slash, the NUL, then x, 19
  // in all. Built from a plain literal, the view would stop at the NUL and the row would hold a
  // well-formed question.
  std::string_view line;
};

const RejectCase kRejects[] = {
    {"empty", ""},
    {"no_address", "7"},
    {"empty_address", "7 "},
    {"no_page_id", " https://a.test/"},
    {"signed_page_id", "+7 https://a.test/"},
    {"negative_page_id", "-7 https://a.test/"},
    {"hex_page_id", "0x7 https://a.test/"},
    {"page_id_overflows", "18446744073709551616 https://a.test/"},
    // A second space would make the address ambiguous; the engine never serialises one.
    {"space_in_address", "7 https://a.test/a b"},
    {"carriage_return", "7 https://a.test/\r"},
    {"tab_in_address", "7 https://a.test/\tx"},
    {"nul_in_address", std::string_view("7 https://a.test/\0x", 19)},
    {"delete_in_address", "7 https://a.test/\x7f"},
};

class QuestionRejectTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(QuestionRejectTest, IsNotAQuestion) {
  EXPECT_FALSE(parse_question(GetParam().line).has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, QuestionRejectTest, ::testing::ValuesIn(kRejects),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::shell::gtk::web_process
