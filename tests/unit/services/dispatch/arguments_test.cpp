/*
 * Checks how a command's arguments are read from a call body, and the exact error texts a caller
 * gets. read_argument runs over a table with a u16 reader, while read_optional_argument has one
 * test with a string reader; the two differ in what they make of an absent key, a null and a bytes
 * body.
 */
#include "services/dispatch/arguments.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

namespace vc::services {
namespace {

using vc::test::PrintTo;

// The text must be valid JSON, since the parse result is unwrapped without a check.
shell::CallBody json(const char* text) { return web::parse_json(text).value(); }

struct RequiredCase {
  const char* name;
  shell::CallBody body;
  const char* key;
  const char* expected;  // the value read, or the error text
};

// 65536 is one past the largest u16, 65535, so it is an invalid value and not an invalid type. An
// array body reads like an object without the key. In the unnamed row the body does hold a member
// with the empty key, and the read is still refused.
const RequiredCase kRequired[] = {
    {"present", json(R"({"port": 8080})"), "port", "8080"},
    {"missing", json(R"({"other": 1})"), "port",
     "invalid args `port` for command `cancel`: command cancel missing required key port"},
    {"body_not_an_object", json("[1, 2]"), "port",
     "invalid args `port` for command `cancel`: command cancel missing required key port"},
    {"bytes_body", shell::Bytes{1, 2, 3}, "port",
     "invalid args `port` for command `cancel`: command cancel expected a value for key port but "
     "the IPC call used a bytes payload"},
    {"wrong_type", json(R"({"port": "80"})"), "port",
     "invalid args `port` for command `cancel`: invalid type: string \"80\", expected u16"},
    {"out_of_range", json(R"({"port": 65536})"), "port",
     "invalid args `port` for command `cancel`: invalid value: integer `65536`, expected u16"},
    {"null_is_not_a_value", json(R"({"port": null})"), "port",
     "invalid args `port` for command `cancel`: invalid type: null, expected u16"},
    {"unnamed", json(R"({"": 1})"), "",
     "command cancel has an argument with no name with a non-optional value"},
};

class RequiredArgumentTest : public ::testing::TestWithParam<RequiredCase> {};

TEST_P(RequiredArgumentTest, ReadsOrExplains) {
  const RequiredCase& c = GetParam();
  auto port = read_argument(c.body, "cancel", c.key, web::read_u16);
  // Success and failure share one expected column: a port that was read is turned into text first,
  // so 8080 compares as "8080".
  EXPECT_EQ(port ? std::to_string(*port) : port.error(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RequiredArgumentTest, ::testing::ValuesIn(kRequired),
                         vc::test::CaseName());

TEST(OptionalArgumentTest, AbsentAndNullTakeTheDefaultOthersAreRead) {
  auto absent = read_optional_argument(json("{}"), "open_url", "with", web::read_string);
  auto null = read_optional_argument(json(R"({"with": null})"), "open_url", "with",
                                     web::read_string);
  // For a required argument a bytes body is an error; here it counts as absent.
  auto bytes = read_optional_argument(shell::Bytes{1}, "open_url", "with", web::read_string);
  auto given = read_optional_argument(json(R"({"with": "firefox"})"), "open_url", "with",
                                      web::read_string);
  // A value of the wrong type is an error and does not fall back to the default.
  auto wrong = read_optional_argument(json(R"({"with": 5})"), "open_url", "with",
                                      web::read_string);
  // value() unwraps the successful read; the empty optional inside it means no argument was given.
  EXPECT_EQ(absent.value(), std::nullopt);
  EXPECT_EQ(null.value(), std::nullopt);
  EXPECT_EQ(bytes.value(), std::nullopt);
  EXPECT_EQ(given.value(), "firefox");
  EXPECT_EQ(wrong.error(),
            "invalid args `with` for command `open_url`: invalid type: integer `5`, expected a "
            "string");
}

}  // namespace
}  // namespace vc::services
