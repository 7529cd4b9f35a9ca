/*
 * Drives the facility through its command interface and compares the exact answers, covering how
 * arguments are read, how a listener is started and cancelled, and which document it serves. Each
 * test that runs commands builds its own thread services, event recorder and facility, so no
 * listener state passes between cases. A successful start answers with a port number as JSON text;
 * the test parses it and sends it back in a cancel command, since that number is what names the
 * listener. The config reader is also tested directly, without a facility, for its object and
 * array forms.
 */
#include "services/oauth/oauth_facility.h"

#include "services/oauth/oauth_config.h"
#include "tests/unit/services/oauth/oauth_test_support.h"
#include "tests/unit/table_cases.h"

namespace vc::services::oauth {
namespace {

using vc::test::PrintTo;

using namespace testing;

TEST(OauthFacilityTest, StartAndCancelAreSynchronousOthersUnknown) {
  JoiningOsServices os;
  EventRecorder recorder;
  // The services and the recorder are declared before the facility, so they are destroyed after it
  // and outlive anything it still uses while it is torn down.
  OauthFacility facility(os, recorder.emitter());
  EXPECT_EQ(facility.name(), "oauth");
  EXPECT_EQ(facility.command_kind("start"), shell::CommandKind::kSync);
  EXPECT_EQ(facility.command_kind("cancel"), shell::CommandKind::kSync);
  // An unknown command has no kind, yet running it still yields an error answer, as the next check
  // shows.
  EXPECT_EQ(facility.command_kind("stop"), std::nullopt);
  EXPECT_EQ(call(facility, "stop", json_body("{}")),
            shell::Answer::error("Command stop not found"));
}

struct ArgumentCase {
  const char* name;
  const char* command;
  // Holds either parsed JSON or raw bytes. The table needs both: start treats bytes as having no
  // config and succeeds, while cancel fails because its port is required.
  shell::CallBody body;
  // The error text; nullptr when the command succeeds (a started listener is cancelled again).
  const char* error;
};

// Error texts are compared whole, so any rewording in the argument reader has to be repeated here.
// The array form of the config is positional, in the order ports, response, redirect_uri, and must
// have exactly three elements: two or four are refused, and three nulls equal an absent config.
// Ports must fit 16 bits, so in [0,65536] the 0 passes and 65536, one above the maximum, is the
// value reported.
const ArgumentCase kArgumentCases[] = {
    {"start_without_arguments", "start", json_body("{}"), nullptr},
    {"start_config_null", "start", json_body(R"({"config":null})"), nullptr},
    {"start_bytes_body_has_no_config", "start", shell::Bytes{1, 2}, nullptr},
    {"start_object_other_keys_ignored", "start", json_body(R"({"config":{"port":"x","extra":[]}})"),
     nullptr},
    {"start_array_of_nulls", "start", json_body(R"({"config":[null,null,null]})"), nullptr},
    {"start_config_number", "start", json_body(R"({"config":5})"),
     "invalid args `config` for command `start`: invalid type: integer `5`, expected struct "
     "OauthConfig"},
    {"start_config_string", "start", json_body(R"({"config":"ports"})"),
     "invalid args `config` for command `start`: invalid type: string \"ports\", expected struct "
     "OauthConfig"},
    {"start_array_too_short", "start", json_body(R"({"config":[null,null]})"),
     "invalid args `config` for command `start`: invalid type: sequence, expected struct "
     "OauthConfig"},
    {"start_array_too_long", "start", json_body(R"({"config":[null,null,null,null]})"),
     "invalid args `config` for command `start`: invalid type: sequence, expected struct "
     "OauthConfig"},
    {"start_ports_not_a_list", "start", json_body(R"({"config":{"ports":8080}})"),
     "invalid args `config` for command `start`: invalid type: integer `8080`, expected a "
     "sequence"},
    {"start_port_too_large", "start", json_body(R"({"config":{"ports":[0,65536]}})"),
     "invalid args `config` for command `start`: invalid value: integer `65536`, expected u16"},
    {"start_port_negative", "start", json_body(R"({"config":[[-1],null,null]})"),
     "invalid args `config` for command `start`: invalid value: integer `-1`, expected u16"},
    {"start_port_fraction", "start", json_body(R"({"config":{"ports":[80.5]}})"),
     "invalid args `config` for command `start`: invalid type: floating point `80.5`, expected "
     "u16"},
    {"start_response_not_text", "start", json_body(R"({"config":{"response":true}})"),
     "invalid args `config` for command `start`: invalid type: boolean `true`, expected a string"},
    {"start_redirect_not_text", "start", json_body(R"({"config":[null,null,{}]})"),
     "invalid args `config` for command `start`: invalid type: map, expected a string"},
    // Fields are read in order: the ports fault is the one reported.
    {"start_first_fault_wins", "start", json_body(R"({"config":{"redirect_uri":1,"ports":"x"}})"),
     "invalid args `config` for command `start`: invalid type: string \"x\", expected a sequence"},
    // The redirect address is written into a header line: CR or LF would end it early.
    {"start_redirect_with_crlf", "start",
     json_body(R"({"config":{"redirect_uri":"https://a.example/\r\nSet-Cookie: s=1"}})"),
     "invalid args `config` for command `start`: redirect_uri must not contain CR or LF"},
    {"start_redirect_with_lf_array_form", "start",
     json_body(R"({"config":[null,null,"https://a.example/\n\n<script>x()</script>"]})"),
     "invalid args `config` for command `start`: redirect_uri must not contain CR or LF"},
    {"start_redirect_with_cr", "start", json_body(R"({"config":{"redirect_uri":"/\rLocation: x"}})"),
     "invalid args `config` for command `start`: redirect_uri must not contain CR or LF"},
    {"cancel_without_port", "cancel", json_body("{}"),
     "invalid args `port` for command `cancel`: command cancel missing required key port"},
    {"cancel_port_out_of_range", "cancel", json_body(R"({"port":65536})"),
     "invalid args `port` for command `cancel`: invalid value: integer `65536`, expected u16"},
    {"cancel_port_as_text", "cancel", json_body(R"({"port":"80"})"),
     "invalid args `port` for command `cancel`: invalid type: string \"80\", expected u16"},
    {"cancel_bytes_body", "cancel", shell::Bytes{0},
     "invalid args `port` for command `cancel`: command cancel expected a value for key port but "
     "the IPC call used a bytes payload"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArgumentCase. A failure then shows the row's name instead of a dump of the struct's bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class OauthArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(OauthArgumentTest, AnswersPortOrArgumentError) {
  const ArgumentCase& c = GetParam();
  JoiningOsServices os;
  EventRecorder recorder;
  OauthFacility facility(os, recorder.emitter());
  const shell::Answer answer = call(facility, c.command, c.body);
  // Error rows stop here: they have no port to cancel, and an empty list of stack sizes shows that
  // no thread was requested before the arguments had been checked.
  if (c.error != nullptr) {
    EXPECT_EQ(answer, shell::Answer::error(c.error));
    EXPECT_TRUE(os.all_ended());
    EXPECT_TRUE(os.stack_sizes().empty()) << "no listener starts on an argument error";
    return;
  }
  // Fatal on purpose, because std::stoul below throws when the text is not a number.
  ASSERT_EQ(answer.kind(), shell::Answer::Kind::kJson) << answer.json_text();
  const unsigned long port = std::stoul(answer.json_text());
  // Zero can be requested as a port but never answered: the answer has to be a port that cancel
  // can name.
  ASSERT_GT(port, 0u);
  EXPECT_EQ(call(facility, "cancel", json_body("{\"port\":" + std::to_string(port) + "}")),
            shell::Answer::null());
  EXPECT_TRUE(os.all_ended());
  // Checked after the listener has ended, so an event sent during cancellation would be seen too.
  EXPECT_TRUE(recorder.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, OauthArgumentTest, ::testing::ValuesIn(kArgumentCases),
                         vc::test::CaseName());

TEST(OauthConfigTest, ObjectAndArrayFormsReadTheSameFields) {
  // The ports are deliberately unsorted and include 0, so the comparison fails if the reader sorts
  // them or drops the zero.
  const OauthConfig expected{std::vector<uint16_t>{8080, 0}, "<p>done</p>", "https://a.example/"};
  // The keys are in a different order from the array form below, showing that objects are read by
  // name and arrays by position.
  EXPECT_EQ(
      read_oauth_config(web::parse_json(R"({"redirect_uri":"https://a.example/","ports":[8080,0],)"
                                        R"("response":"<p>done</p>"})")
                            .value())
          .value(),
      expected);
  EXPECT_EQ(
      read_oauth_config(web::parse_json(R"([[8080,0],"<p>done</p>","https://a.example/"])").value())
          .value(),
      expected);
  // A null field counts as absent, so the result equals a default-constructed config.
  EXPECT_EQ(read_oauth_config(web::parse_json(R"({"ports":null})").value()).value(), OauthConfig{});
}

// The configured document stands in when the page names none, and only then.
TEST(OauthFacilityTest, ConfiguredResponseIsTheFallback) {
  struct Case {
    const char* name;
    // The whole body of the start command, not just the value of its config key.
    const char* config;
    const char* body_starts;  // how the served document starts after the status and length
  };
  // All three rows expect the same opening, even the one whose page supplies its own body: the
  // served document begins with a script in a head in each case. Only the ending tells the
  // fallback from the page's text.
  const Case cases[] = {
      {"absent_uses_setting", "{}", "<head><script>"},
      {"null_uses_setting", R"({"config":{"response":null}})", "<head><script>"},
      {"given_wins", R"({"config":{"response":"<body>page</body>"}})", "<head><script>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoiningOsServices os;
    EventRecorder recorder;
    // The third constructor argument is the fallback document; the other tests leave it out.
    OauthFacility facility(os, recorder.emitter(), "setting text");
    const shell::Answer answer = call(facility, "start", json_body(c.config));
    ASSERT_EQ(answer.kind(), shell::Answer::Kind::kJson);
    const auto port = static_cast<uint16_t>(std::stoul(answer.json_text()));
    const std::string served = send_request(
        port, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    // Skips the status line and headers: the first blank line ends them, and 4 is the length of
    // its CR LF CR LF.
    const std::string body = served.substr(served.find("\r\n\r\n") + 4);
    EXPECT_TRUE(body.starts_with(c.body_starts)) << body;
    // The row's name decides the expected result, so renaming given_wins changes what is tested.
    // The std::string makes this a comparison of text rather than of pointers.
    EXPECT_EQ(body.ends_with("</head>setting text"), std::string(c.name) != "given_wins") << body;
    EXPECT_EQ(call(facility, "cancel", json_body("{\"port\":" + std::to_string(port) + "}")),
              shell::Answer::null());
    EXPECT_TRUE(os.all_ended());
  }
}

}  // namespace
}  // namespace vc::services::oauth
