/*
 * Checks both directions of the host message path. Incoming text is parsed into a message, or
 * refused with a positioned error, and a parsed message plus the sender's address becomes a call
 * request. Outgoing answers become scripts, which are run in JavaScriptCore against a recording
 * bridge, so the tests compare what the page receives and not only how the script is spelled. The
 * escaping table covers the single-quoted literals that the JSON.parse form for large answers
 * depends on.
 */
#include "services/bridge/message_transport.h"

#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/unit/services/bridge/js_engine.h"
#include "tests/unit/table_cases.h"

namespace vc::services::bridge {
namespace {

using vc::test::PrintTo;

using shell::Answer;
using testing::check_syntax;
using testing::evaluate_json;

struct ParsedCase {
  const char* name;
  std::string text;
  const char* command;
  uint32_t callback;
  uint32_t error;
  // Compared with the payload's compact dump, so it must be written without spaces.
  const char* payload;
  shell::HeaderList headers;
  bool blocked;
};

// Options that are absent, null or hold null members all read as no headers and not blocked.
// Header names keep their case and order, and an empty header value is allowed. The callback
// 4294967295 is the largest 32-bit id; one more is refused in the table further down.
const ParsedCase kParsed[] = {
    {"full",
     R"({"cmd":"plugin:event|listen","callback":1,"error":2,"payload":{"a":[1]},)"
     R"("options":{"headers":{"X-A":"1","x-b":""},"customProtocolIpcBlocked":true},)"
     R"("__COVE_INVOKE_KEY__":"key"})",
     "plugin:event|listen", 1, 2, R"({"a":[1]})", {{"X-A", "1"}, {"x-b", ""}}, true},
    {"options_absent", R"({"cmd":"c","callback":4294967295,"error":0,"payload":null,"__COVE_INVOKE_KEY__":"key"})",
     "c", 4294967295u, 0, "null", {}, false},
    {"options_null", R"({"cmd":"c","callback":1,"error":2,"payload":[],"options":null,"__COVE_INVOKE_KEY__":"key"})",
     "c", 1, 2, "[]", {}, false},
    {"options_members_null",
     R"({"cmd":"c","callback":1,"error":2,"payload":1,"options":{"headers":null,"customProtocolIpcBlocked":null},"__COVE_INVOKE_KEY__":"key"})",
     "c", 1, 2, "1", {}, false},
    {"unknown_members_ignored",
     R"({"cmd":"c","extra":{"cmd":5},"callback":1,"error":2,"payload":{},"options":{"other":1},"__COVE_INVOKE_KEY__":"key"})",
     "c", 1, 2, "{}", {}, false},
    // What JSON.stringify writes for a lone surrogate reads back as U+FFFD.
    {"lone_surrogate", R"({"cmd":"a\udc00","callback":1,"error":2,"payload":{},"__COVE_INVOKE_KEY__":"key"})",
     "a\xEF\xBF\xBD", 1, 2, "{}", {}, false},
};

class ParsedMessageTest : public ::testing::TestWithParam<ParsedCase> {};

TEST_P(ParsedMessageTest, ReadsEveryField) {
  const ParsedCase& row = GetParam();
  auto message = parse_host_message(row.text);
  ASSERT_TRUE(message) << web::json_error_text(message.error());
  EXPECT_EQ(message->command, row.command);
  EXPECT_EQ(message->callback, row.callback);
  EXPECT_EQ(message->error, row.error);
  EXPECT_EQ(message->payload.dump(), row.payload);
  EXPECT_EQ(message->headers, row.headers);
  EXPECT_EQ(message->custom_protocol_ipc_blocked, row.blocked);
  // The rows that parse all carry the same key, so it needs no column of its own.
  EXPECT_EQ(message->invoke_key, "key");
}

INSTANTIATE_TEST_SUITE_P(Table, ParsedMessageTest, ::testing::ValuesIn(kParsed),
                         vc::test::CaseName());

// The error is the whole text, position included, so changing a row's JSON usually moves the
// expected column too.
struct RefusedCase {
  const char* name;
  std::string text;
  std::string error;
};

// The column depends on the kind of fault. A missing field is reported at the closing brace of the
// message: the missing_cmd text is 63 characters long, hence column 63. A wrong string is reported
// at its last character, but a number one past it, since only the next character ends it: in
// cmd_not_string the 1 stands at column 8 and the error says 9. Faults inside options are reported
// at the closing brace of options, as in header_value_number, where that brace is character 78.
const RefusedCase kRefused[] = {
    {"missing_cmd", R"({"callback":1,"error":2,"payload":{},"__COVE_INVOKE_KEY__":"k"})",
     "missing field `cmd` at line 1 column 63"},
    {"missing_payload", R"({"cmd":"c","callback":1,"error":2,"__COVE_INVOKE_KEY__":"k"})",
     "missing field `payload` at line 1 column 60"},
    {"missing_invoke_key", R"({"cmd":"c","callback":1,"error":2,"payload":{}})",
     "missing field `__COVE_INVOKE_KEY__` at line 1 column 47"},
    // A fault in a present member is found before a missing one, in text order.
    {"wrong_type_before_missing", R"({"callback":"1","error":-1})",
     "invalid type: string \"1\", expected u32 at line 1 column 15"},
    {"negative_error", R"({"cmd":"c","callback":1,"error":-1,"payload":{},"__COVE_INVOKE_KEY__":"k"})",
     "invalid value: integer `-1`, expected u32 at line 1 column 35"},
    {"callback_too_large", R"({"cmd":"c","callback":4294967296,"error":1,"payload":{},"__COVE_INVOKE_KEY__":"k"})",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
    {"cmd_not_string", R"({"cmd":1,"callback":1,"error":2,"payload":{},"__COVE_INVOKE_KEY__":"k"})",
     "invalid type: integer `1`, expected a string at line 1 column 9"},
    {"duplicate_cmd", R"({"cmd":"a","cmd":"b"})", "duplicate field `cmd` at line 1 column 16"},
    {"not_an_object", "[1]", "invalid type: sequence, expected struct Message at line 1 column 3"},
    {"syntax", "{\"cmd\":", "syntax error while parsing value - unexpected end of input; "
                            "expected '[', '{', or a literal at line 1 column 8"},
    {"options_not_object", R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":[],"__COVE_INVOKE_KEY__":"k"})",
     "invalid type: sequence, expected struct Options at line 1 column 59"},
    {"headers_not_object", R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{"headers":"x"},"__COVE_INVOKE_KEY__":"k"})",
     "invalid type: string \"x\", expected a map at line 1 column 72"},
    {"header_value_number", R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{"headers":{"X-A":1}},"__COVE_INVOKE_KEY__":"k"})",
     "invalid header `X-A` `1` at line 1 column 78"},
    {"header_value_line_break", R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{"headers":{"X-A":"a\nb"}},"__COVE_INVOKE_KEY__":"k"})",
     "invalid header `X-A` `a\nb` at line 1 column 83"},
    {"header_name_with_space", R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{"headers":{"X A":"v"}},"__COVE_INVOKE_KEY__":"k"})",
     "invalid header `X A` `v` at line 1 column 80"},
    {"blocked_not_bool", R"({"cmd":"c","callback":1,"error":2,"payload":{},"options":{"customProtocolIpcBlocked":"yes"},"__COVE_INVOKE_KEY__":"k"})",
     "invalid type: string \"yes\", expected a boolean at line 1 column 91"},
};

class RefusedMessageTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMessageTest, NamesTheFaultWithItsPosition) {
  auto message = parse_host_message(GetParam().text);
  ASSERT_FALSE(message);
  EXPECT_EQ(web::json_error_text(message.error()), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedMessageTest, ::testing::ValuesIn(kRefused),
                         vc::test::CaseName());

// The origin comes from the address passed beside the message, as the message itself has no member
// for it. Query and fragment are kept, and the single label given fills both the window and the
// webview label.
TEST(MessageTransportTest, CallRequestTakesTheSenderAddressAsOrigin) {
  auto message = parse_host_message(
      R"({"cmd":"c","callback":1,"error":2,"payload":{"p":1},"options":{"headers":{"A":"b"}},"__COVE_INVOKE_KEY__":"k"})");
  ASSERT_TRUE(message);
  auto call = call_request_from_message(*message, "https://www.vellumcove.com/app?x#y", "main");
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->origin.href(), "https://www.vellumcove.com/app?x#y");
  EXPECT_EQ(call->command, "c");
  // std::get throws if the body holds another alternative, so this also checks that the payload
  // was passed on as JSON.
  EXPECT_EQ(std::get<web::Json>(call->body).dump(), R"({"p":1})");
  EXPECT_EQ(call->headers, (shell::HeaderList{{"A", "b"}}));
  EXPECT_EQ(call->invoke_key, "k");
  EXPECT_EQ(call->window_label, "main");
  EXPECT_EQ(call->webview_label, "main");

  // None of these is an absolute URL, so no origin can be made from them and no request results.
  // The text "null" is what browsers write for an opaque origin.
  for (const char* address : {"", "about", "/app", "null"}) {
    EXPECT_FALSE(call_request_from_message(*message, address, "main").has_value()) << address;
  }
}

// Texts that could end a single-quoted literal, a line or a script element early.
struct EscapeCase {
  const char* name;
  std::string text;
  std::string escaped;
};

// Double quotes stay as they are because the literal is single-quoted, yet a backslash before one
// is doubled: the JSON text \" becomes \\" and reads back as \". Only the slash after < is
// escaped, so the case of the tag name does not matter. The controls row passes its length, 5,
// because the text holds a NUL, and the separator rows split their literals so that the b is not
// read as another hex digit.
const EscapeCase kEscapes[] = {
    {"plain", "abc", "abc"},
    {"single_quote", "it's", "it\\'s"},
    {"backslash", "a\\b", "a\\\\b"},
    {"escaped_quote_in_json", R"({"a":"\""})", R"({"a":"\\""})"},
    {"newline_and_return", "a\nb\rc", "a\\nb\\rc"},
    {"line_separator", "a\xE2\x80\xA8" "b", "a\\u2028b"},
    {"paragraph_separator", "a\xE2\x80\xA9" "b", "a\\u2029b"},
    {"other_e2_sequence", "\xE2\x80\xA6", "\xE2\x80\xA6"},  // U+2026 stays as it is
    {"script_end", "</script>", "<\\/script>"},
    {"script_end_upper_case", "</SCRIPT >", "<\\/SCRIPT >"},
    {"controls", std::string("a\0b\x1F\x7F", 5), "a\\x00b\\x1f\\x7f"},
    {"tab", "a\tb", "a\\x09b"},
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// Comparing with the expected spelling alone could agree on a wrong escape, so the literal is also
// evaluated and must give back the original text.
TEST_P(EscapeTest, EscapesAndReadsBackInJavaScript) {
  const EscapeCase& row = GetParam();
  EXPECT_EQ(escape_single_quoted(row.text), row.escaped);

  g_autoptr(JSCContext) context = jsc_context_new();  // transfer full
  auto read_back = evaluate_json(context, "'" + escape_single_quoted(row.text) + "'");
  ASSERT_TRUE(read_back) << read_back.error();
  // evaluate_json returns the value as JSON, so one layer of JSON quoting has to be removed before
  // comparing.
  auto value = web::parse_json(*read_back);
  ASSERT_TRUE(value);
  // NOTE: JavaScript strings are UTF-16; the byte string comes back as the same code points.
  EXPECT_EQ(value->get<std::string>(), row.text);
}

INSTANTIATE_TEST_SUITE_P(Table, EscapeTest, ::testing::ValuesIn(kEscapes), vc::test::CaseName());

// Records what answer scripts pass to runCallback and invoke, with ArrayBuffers as byte lists.
constexpr std::string_view kRecordingBridge = R"(
  var window = globalThis;
  var calls = [];
  function plain(v) {
    if (v instanceof ArrayBuffer) return { bytes: Array.from(new Uint8Array(v)) };
    if (v !== null && typeof v === "object" && "index" in v) return { message: plain(v.message), index: v.index };
    return v;
  }
  window["__COVE_INTERNALS__"] = {
    runCallback: (id, value) => calls.push(["run", id, plain(value)]),
    invoke: (cmd, payload, options) => {
      calls.push(["invoke", cmd, payload, options]);
      return Promise.resolve("fetched");
    },
  };
)";

// The wrapping adds 8 characters, so the text is 8 longer than the threshold and takes the
// JSON.parse form.
std::string large_object(char filler) {
  return "{\"s\":\"" + std::string(kJsonParseFormThreshold, filler) + "\"}";
}

struct AnswerCase {
  const char* name;
  std::string command;
  bool blocked;
  Answer answer;
  std::string calls;  // JSON of what the page received
  // Whether the script must contain a JSON.parse call on a quoted text. It is checked both ways,
  // so rows that leave it false prove that the literal form was used.
  bool json_parse_form = false;
};

// Collects what could break a quoted text: an apostrophe, a backslash, an escaped quote, a script
// end tag, both Unicode line separators, and line breaks between the members. The padding takes it
// over the threshold so that it goes through the JSON.parse form.
const std::string kDangerous =
    "{\n \"q\": \"it's \\\\ \\\" </script> \xE2\x80\xA8 \xE2\x80\xA9\",\n \"pad\": \"" +
    std::string(kJsonParseFormThreshold, 'x') + "\"\n}";

// Id 1 takes successes and id 2 failures. Unless blocked is set, objects, arrays and bytes arrive
// wrapped as a channel item with index 0, while numbers, strings and failures arrive bare. The
// fetch command is the exception, because its answer is itself the content of a channel item. The
// threshold is inclusive for the literal form: two brackets and two quotes around threshold minus
// 4 letters give exactly the threshold.
const AnswerCase kAnswers[] = {
    {"failure_to_error_id", "plugin:oauth|start", false, Answer::error("no"), R"([["run",2,"no"]])"},
    {"number_success", "c", false, Answer::json("5"), R"([["run",1,5]])"},
    {"string_success", "c", false, Answer::json("\"s\""), R"([["run",1,"s"]])"},
    {"object_success_blocked", "c", true, Answer::json(R"({"a":1})"), R"([["run",1,{"a":1}]])"},
    {"object_success_through_channel", "c", false, Answer::json(R"({"a":1})"),
     R"([["run",1,{"message":{"a":1},"index":0}]])"},
    {"array_success_through_channel", "c", false, Answer::json("[1]"),
     R"([["run",1,{"message":[1],"index":0}]])"},
    {"bytes_blocked", "c", true, Answer::bytes({1, 2, 255}), R"([["run",1,[1,2,255]]])"},
    {"bytes_through_channel", "c", false, Answer::bytes({1, 2}),
     R"([["run",1,{"message":{"bytes":[1,2]},"index":0}]])"},
    {"channel_fetch_answers_directly", "plugin:cove-channel|fetch", false,
     Answer::json(R"({"a":1})"), R"([["run",1,{"a":1}]])"},
    {"exactly_threshold_is_literal", "c", true,
     Answer::json("[\"" + std::string(kJsonParseFormThreshold - 4, 'y') + "\"]"),
     "[[\"run\",1,[\"" + std::string(kJsonParseFormThreshold - 4, 'y') + "\"]]]"},
    {"large_object_json_parse_form", "c", true, Answer::json(large_object('z')),
     "[[\"run\",1," + large_object('z') + "]]", true},
    {"large_failure_json_parse_form", "c", true, Answer::failure(*web::parse_json(large_object('f'))),
     "[[\"run\",2," + large_object('f') + "]]", true},
    {"large_dangerous_text", "c", true, Answer::json(kDangerous),
     "[[\"run\",1," + web::parse_json(kDangerous)->dump() + "]]", true},
};

class AnswerScriptTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerScriptTest, DeliversTheAnswerToThePage) {
  const AnswerCase& row = GetParam();
  // Required by answer_script for answers that go through a channel. Such rows here are small
  // enough to go inline, so no expected calls contain an invoke.
  ChannelStore store;
  const std::string script =
      answer_script(AnswerTarget{row.command, 1, 2, row.blocked}, row.answer, store);
  EXPECT_EQ(script.find("JSON.parse('") != std::string::npos, row.json_parse_form);

  g_autoptr(JSCContext) context = jsc_context_new();  // transfer full
  ASSERT_TRUE(evaluate_json(context, kRecordingBridge));
  auto run = evaluate_json(context, script);
  ASSERT_TRUE(run) << run.error();
  auto calls = evaluate_json(context, "calls");
  ASSERT_TRUE(calls) << calls.error();
  // Both sides are parsed first, so spacing and member order cannot cause a difference.
  EXPECT_EQ(*web::parse_json(*calls), *web::parse_json(row.calls));
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerScriptTest, ::testing::ValuesIn(kAnswers),
                         vc::test::CaseName());

TEST(MessageTransportTest, ConsoleErrorScriptQuotesTheText) {
  const std::string text = "missing field `cmd` at line 1 column 2 \"'\n</script>\xE2\x80\xA8";
  const std::string script = console_error_script(text);
  ASSERT_TRUE(script.starts_with("console.error("));
  g_autoptr(JSCContext) context = jsc_context_new();  // transfer full
  // The fake console is defined in the same evaluation, ahead of the script, and the closing
  // expression makes the recorded list the completion value.
  auto logged = evaluate_json(context,
                              "var logged = []; var console = { error: (t) => logged.push(t) };" +
                                  script + "; logged");
  ASSERT_TRUE(logged) << logged.error();
  // An array with one element also proves that console.error was called once, with the text
  // unchanged.
  EXPECT_EQ(*web::parse_json(*logged), web::Json::array({text}));
}

}  // namespace
}  // namespace vc::services::bridge
