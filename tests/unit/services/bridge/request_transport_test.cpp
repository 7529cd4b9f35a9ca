/*
 * Checks how a scheme request becomes either a CallRequest or a refusal, and how an Answer becomes
 * a response. A row of the two request tables makes at most one change to what valid_request
 * returns, so a failing row points at that change. The TEST_P bodies apply the row, call
 * read_scheme_request with the label "main" and look at which alternative the SchemeOutcome holds;
 * two plain tests cover requests that come with no label. answer_response is tested on its own
 * from a third table, and expect_cors_headers runs on each response that comes back.
 */
#include "services/bridge/request_transport.h"
#include "tests/unit/table_cases.h"

#include <optional>
#include <string>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vc::services::bridge {
namespace {

using vc::test::PrintTo;

using shell::Answer;
using shell::Bytes;
using shell::CallRequest;
using shell::SchemeRequest;
using shell::SchemeResponse;
using ::testing::Contains;
using ::testing::Pair;

// Built anew for each test, so a row's change cannot leak into another. Cove-Callback and
// Cove-Error hold different numbers, so mixing up the two would fail the accepted rows.
SchemeRequest valid_request() {
  SchemeRequest request;
  request.method = "POST";
  // Percent-decoded, the path is plugin:event|listen (%3A is the colon, %7C the bar), the command
  // expected by accepted rows that keep this uri.
  request.uri = "ipc://localhost/plugin%3Aevent%7Clisten";
  // X-Extra is in no row: the accepted test compares the whole header list, and so shows that an
  // extra header is handed on too.
  request.headers = {{"Content-Type", "application/json"},
                     {"Cove-Callback", "12"},
                     {"Cove-Error", "34"},
                     {"Cove-Invoke-Key", "k3y.k3y.k3y.k3y.k3y."},
                     {"Origin", "https://www.vellumcove.com"},
                     {"X-Extra", "kept"}};
  const std::string body = R"({"event":"x"})";
  request.body = Bytes(body.begin(), body.end());
  return request;
}

// Sets header name to value, or removes it when value is null.
void set_header(SchemeRequest& request, const std::string& name, const char* value) {
  // Erasing first keeps the list free of a second value under the same name. The match is
  // case-sensitive, so a row must spell the name as valid_request does, or the old entry stays
  // beside the new one. A replaced header moves to the end of the list.
  std::erase_if(request.headers, [&](const auto& h) { return h.first == name; });
  if (value != nullptr) request.headers.emplace_back(name, value);
}

// An empty string sets an empty body, which is not the same as a null body in a row: that one
// leaves the valid body alone. Callers check for null first, as a string_view cannot be made from
// a null pointer.
void set_body(SchemeRequest& request, std::string_view body) {
  request.body = Bytes(body.begin(), body.end());
}

// Copies by range, not as a C string, so zero bytes survive; the bytes_success row has one at the
// start.
std::string body_text(const SchemeResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

// Contains passes if one entry matches and ignores the others. The second header is what lets a
// script on another origin read Cove-Response, since browsers hide response headers that are not
// exposed.
void expect_cors_headers(const SchemeResponse& response) {
  EXPECT_THAT(response.headers, Contains(Pair("access-control-allow-origin", "*")));
  EXPECT_THAT(response.headers, Contains(Pair("access-control-expose-headers", "Cove-Response")));
}

// One change to a valid request, and the response that must come back.
struct RefusedCase {
  const char* name;
  const char* method;  // nullptr: POST
  const char* header;  // nullptr: no header change
  // Read only when header is set; on its own a null here changes nothing.
  const char* value;   // nullptr: remove the header
  const char* body;    // nullptr: keep the valid body
  uint16_t status;
  // Compared as a whole, so any change in the wording of a refusal must be made here too.
  std::string text;
};

// The numbers follow from the inputs. 4294967296 is 2^32, one more than a uint32_t holds. In
// json_truncated the second line has eight characters, so the input ends at column 9; in
// json_duplicate_member column 10 is the closing quote of the second "a". The last three rows have
// well-formed content types that are still refused, with the header value repeated as sent: a
// parameter is enough to refuse even the two types that are accepted bare.
const RefusedCase kRefused[] = {
    {"get", "GET", nullptr, nullptr, nullptr, 405, "only POST and OPTIONS are allowed"},
    {"put", "PUT", nullptr, nullptr, nullptr, 405, "only POST and OPTIONS are allowed"},
    {"lower_case_post", "post", nullptr, nullptr, nullptr, 405,  // methods are case-sensitive
     "only POST and OPTIONS are allowed"},
    {"content_type_no_slash", nullptr, "Content-Type", "json", nullptr, 500,
     "unknown content type"},
    {"content_type_no_subtype", nullptr, "Content-Type", "application/", nullptr, 500,
     "unknown content type"},
    {"content_type_bad_parameter", nullptr, "Content-Type", "application/json; charset", nullptr,
     500, "unknown content type"},
    // The content type is checked before the headers after it.
    {"content_type_before_key", nullptr, "Content-Type", "a b/c", nullptr, 500,
     "unknown content type"},
    {"missing_invoke_key", nullptr, "Cove-Invoke-Key", nullptr, nullptr, 500,
     "missing Cove-Invoke-Key header"},
    {"invoke_key_control", nullptr, "Cove-Invoke-Key", "k\x01y", nullptr, 500,
     "Cove invoke key header value must be a string"},
    {"invoke_key_non_ascii", nullptr, "Cove-Invoke-Key", "k\xC3\xA9y", nullptr, 500,
     "Cove invoke key header value must be a string"},
    {"missing_origin", nullptr, "Origin", nullptr, nullptr, 500, "missing Origin header"},
    {"origin_non_ascii", nullptr, "Origin", "https://\xC3\xA9.com", nullptr, 500,
     "Origin header value must be a string"},
    {"origin_relative", nullptr, "Origin", "www.vellumcove.com", nullptr, 500,
     "Origin header is not a valid URL"},
    // What a sandboxed frame sends: an opaque origin is not a URL.
    {"origin_null", nullptr, "Origin", "null", nullptr, 500, "Origin header is not a valid URL"},
    {"missing_callback", nullptr, "Cove-Callback", nullptr, nullptr, 500,
     "missing Cove-Callback header"},
    {"callback_delete_char", nullptr, "Cove-Callback", "1\x7F", nullptr, 500,
     "Cove callback header value must be a string"},
    {"callback_one_past_u32", nullptr, "Cove-Callback", "4294967296", nullptr, 500,
     "Cove callback header value must be a numeric string"},
    {"callback_negative", nullptr, "Cove-Callback", "-1", nullptr, 500,
     "Cove callback header value must be a numeric string"},
    {"callback_space", nullptr, "Cove-Callback", " 7", nullptr, 500,
     "Cove callback header value must be a numeric string"},
    {"callback_empty", nullptr, "Cove-Callback", "", nullptr, 500,
     "Cove callback header value must be a numeric string"},
    {"callback_plus_only", nullptr, "Cove-Callback", "+", nullptr, 500,
     "Cove callback header value must be a numeric string"},
    {"callback_hex", nullptr, "Cove-Callback", "0x10", nullptr, 500,
     "Cove callback header value must be a numeric string"},
    {"missing_error", nullptr, "Cove-Error", nullptr, nullptr, 500, "missing Cove-Error header"},
    {"error_tab_is_string", nullptr, "Cove-Error", "\t3", nullptr, 500,  // tab counts as visible
     "Cove error header value must be a numeric string"},
    {"error_non_ascii", nullptr, "Cove-Error", "\xC3\xA9", nullptr, 500,
     "Cove error header value must be a string"},
    {"error_decimal_point", nullptr, "Cove-Error", "3.0", nullptr, 500,
     "Cove error header value must be a numeric string"},
    {"json_truncated", nullptr, nullptr, nullptr, "{\n  \"a\": [", 500,
     "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
     "literal at line 2 column 9"},
    {"json_duplicate_member", nullptr, nullptr, nullptr, R"({"a":1,"a":2})", 500,
     "duplicate field `a` at line 1 column 10"},
    {"text_plain", nullptr, "Content-Type", "text/plain", nullptr, 500,
     "content type text/plain is not implemented"},
    {"json_with_charset", nullptr, "Content-Type", "application/json; charset=utf-8", nullptr,
     500, "content type application/json; charset=utf-8 is not implemented"},
    {"bytes_with_parameter", nullptr, "Content-Type", "application/octet-stream;x=1", nullptr,
     500, "content type application/octet-stream;x=1 is not implemented"},
};

class RefusedRequestTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRequestTest, AnswersWithStatusAndPlainText) {
  const RefusedCase& row = GetParam();
  SchemeRequest request = valid_request();
  if (row.method != nullptr) request.method = row.method;
  // row.value may be null here; set_header then removes the header, which is how the missing_ rows
  // work.
  if (row.header != nullptr) set_header(request, row.header, row.value);
  if (row.body != nullptr) set_body(request, row.body);

  // The label is present so that the row's own change, not an absent web view, causes the refusal.
  SchemeOutcome outcome = read_scheme_request(std::move(request), "main");
  // Points into outcome, and is null when the request was accepted; the assertion then ends the
  // test before the pointer is used.
  const auto* response = std::get_if<SchemeResponse>(&outcome);
  ASSERT_NE(response, nullptr) << "the request was accepted";
  EXPECT_EQ(response->status, row.status);
  EXPECT_EQ(body_text(*response), row.text);
  EXPECT_THAT(response->headers, Contains(Pair("content-type", "text/plain")));
  // Cove-Response marks the answer to a call, as answer_response sets it, so a refusal made before
  // there is a call must not carry it.
  for (const auto& header : response->headers) EXPECT_NE(header.first, "Cove-Response");
  expect_cors_headers(*response);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRequestTest, ::testing::ValuesIn(kRefused),
                         vc::test::CaseName());

// One change to a valid request, and what the call request must then hold.
struct AcceptedCase {
  const char* name;
  const char* uri;     // nullptr: keep
  const char* header;  // nullptr: no header change
  const char* value;   // nullptr: remove the header
  const char* body;    // nullptr: keep
  std::string command;
  uint32_t callback;
  // Compared with the output of dump(), so it must be in the compact form, without spaces.
  std::optional<std::string> json;  // the body as JSON text; nullopt: raw bytes
};

// Pairs with kRefused at the edges: 4294967295 is the largest callback, and a plus sign or leading
// zeros are fine before digits. In invalid_utf8_replaced, %FF and the unfinished %C3 each become
// U+FFFD (EF BF BD); the expected literal is split before the b because b is a hex digit and would
// otherwise be read as part of \xBD.
const AcceptedCase kAccepted[] = {
    {"valid", nullptr, nullptr, nullptr, nullptr, "plugin:event|listen", 12, R"({"event":"x"})"},
    {"callback_plus_sign", nullptr, "Cove-Callback", "+7", nullptr, "plugin:event|listen", 7,
     R"({"event":"x"})"},
    {"callback_leading_zeros", nullptr, "Cove-Callback", "007", nullptr, "plugin:event|listen", 7,
     R"({"event":"x"})"},
    {"callback_largest_u32", nullptr, "Cove-Callback", "4294967295", nullptr,
     "plugin:event|listen", 4294967295u, R"({"event":"x"})"},
    {"empty_json_body_is_empty_object", nullptr, nullptr, nullptr, "", "plugin:event|listen", 12,
     "{}"},
    {"media_type_is_case_insensitive", nullptr, "Content-Type", "Application/JSON", nullptr,
     "plugin:event|listen", 12, R"({"event":"x"})"},
    {"no_content_type_is_bytes", nullptr, "Content-Type", nullptr, nullptr,
     "plugin:event|listen", 12, std::nullopt},
    // A value that is not visible ASCII counts as absent, so it is not "unknown content type".
    {"non_ascii_content_type_is_bytes", nullptr, "Content-Type", "application/j\xC3\xA9son",
     nullptr, "plugin:event|listen", 12, std::nullopt},
    {"explicit_bytes", nullptr, "Content-Type", "application/octet-stream", nullptr,
     "plugin:event|listen", 12, std::nullopt},
    {"query_ignored", "ipc://localhost/plugin%3Aoauth%7Cstart?port=1", nullptr, nullptr, nullptr,
     "plugin:oauth|start", 12, R"({"event":"x"})"},
    {"invalid_utf8_replaced", "ipc://localhost/a%FFb%C3", nullptr, nullptr, nullptr,
     "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", 12, R"({"event":"x"})"},
    {"windows_address_form", "http://ipc.localhost/my%20command", nullptr, nullptr, nullptr,
     "my command", 12, R"({"event":"x"})"},
    // JSON.stringify writes a lone surrogate as an escape; it reads back as U+FFFD.
    {"lone_surrogate_in_body", nullptr, nullptr, nullptr, R"({"s":"\ud800"})",
     "plugin:event|listen", 12, "{\"s\":\"\xEF\xBF\xBD\"}"},
};

class AcceptedRequestTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedRequestTest, BecomesCallRequest) {
  const AcceptedCase& row = GetParam();
  SchemeRequest request = valid_request();
  if (row.uri != nullptr) request.uri = row.uri;
  if (row.header != nullptr) set_header(request, row.header, row.value);
  if (row.body != nullptr) set_body(request, row.body);
  // Copies for the comparisons below, taken before the request is moved from and its fields can no
  // longer be relied on.
  const Bytes sent_body = request.body;
  const shell::HeaderList sent_headers = request.headers;

  SchemeOutcome outcome = read_scheme_request(std::move(request), "main");
  const auto* call = std::get_if<CallRequest>(&outcome);
  // The streamed text is evaluated only when the assertion fails, so std::get does not throw for
  // an accepted request.
  ASSERT_NE(call, nullptr) << body_text(std::get<SchemeResponse>(outcome));
  EXPECT_EQ(call->command, row.command);
  EXPECT_EQ(call->callback, row.callback);
  // A fixed value, as no accepted row touches Cove-Error.
  EXPECT_EQ(call->error, 34u);
  EXPECT_EQ(call->invoke_key, "k3y.k3y.k3y.k3y.k3y.");
  // The header has no trailing slash; parsing as a URL gives the empty path its "/".
  EXPECT_EQ(call->origin.href(), "https://www.vellumcove.com/");
  // The single label passed in must fill both the window and the web view field.
  EXPECT_EQ(call->window_label, "main");
  EXPECT_EQ(call->webview_label, "main");
  // Covers order as well as content, and includes headers already read into fields, such as the
  // invoke key.
  EXPECT_EQ(call->headers, sent_headers);
  if (row.json) {
    ASSERT_TRUE(std::holds_alternative<web::Json>(call->body));
    EXPECT_EQ(std::get<web::Json>(call->body).dump(), *row.json);
  } else {
    ASSERT_TRUE(std::holds_alternative<Bytes>(call->body));
    // The bytes must arrive unchanged: the body is JSON text here too, but without a JSON content
    // type it is not parsed.
    EXPECT_EQ(std::get<Bytes>(call->body), sent_body);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AcceptedRequestTest, ::testing::ValuesIn(kAccepted),
                         vc::test::CaseName());

// The request has no headers and no body, so any of the checks made on a POST would refuse it.
TEST(RequestTransportTest, OptionsIsAnsweredWithoutChecks) {
  SchemeRequest request;
  request.method = "OPTIONS";
  request.uri = "ipc://localhost/anything";
  // Not even the web view matters: a preflight carries no call.
  SchemeOutcome outcome = read_scheme_request(std::move(request), std::nullopt);
  const auto* response = std::get_if<SchemeResponse>(&outcome);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, 200);
  EXPECT_TRUE(response->body.empty());
  EXPECT_THAT(response->headers, Contains(Pair("access-control-allow-headers", "*")));
  expect_cors_headers(*response);
}

TEST(RequestTransportTest, PostFromAGoneWebViewIsRefusedFirst) {
  SchemeRequest request = valid_request();
  // With two faults in one request, the text of the refusal tells which check ran first: a key
  // check would answer "missing Cove-Invoke-Key header".
  set_header(request, "Cove-Invoke-Key", nullptr);  // would fail later
  SchemeOutcome outcome = read_scheme_request(std::move(request), std::nullopt);
  const auto& response = std::get<SchemeResponse>(outcome);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(body_text(response), "failed to acquire webview reference");
  expect_cors_headers(response);
}

struct AnswerCase {
  const char* name;
  Answer answer;
  // The expected value of the Cove-Response header.
  const char* kind;
  const char* content_type;
  std::string body;
};

// The bytes row gives its length, 3, because a string built from the bare literal would stop at
// the leading zero byte and be empty. A failure's text is sent as a JSON string, hence the inner
// quotes.
const AnswerCase kAnswers[] = {
    {"json_success", Answer::json("{\"id\":3}"), "ok", "application/json", "{\"id\":3}"},
    {"null_success", Answer::null(), "ok", "application/json", "null"},
    {"bytes_success", Answer::bytes({0, 255, 10}), "ok", "application/octet-stream",
     std::string("\0\xFF\n", 3)},
    {"failure", Answer::error("Command plugin:window|minimize not allowed by ACL"), "error",
     "application/json", "\"Command plugin:window|minimize not allowed by ACL\""},
};

class AnswerResponseTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerResponseTest, CarriesKindTypeAndBody) {
  const AnswerCase& row = GetParam();
  const SchemeResponse response = answer_response(row.answer);
  // Holds for the failure row too: a failed command is told from a successful one by
  // Cove-Response, not by the status.
  EXPECT_EQ(response.status, 200);
  EXPECT_THAT(response.headers, Contains(Pair("Cove-Response", row.kind)));
  EXPECT_THAT(response.headers, Contains(Pair("content-type", row.content_type)));
  EXPECT_EQ(body_text(response), row.body);
  expect_cors_headers(response);
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerResponseTest, ::testing::ValuesIn(kAnswers),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::services::bridge
