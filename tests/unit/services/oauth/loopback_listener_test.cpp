#include "services/oauth/loopback_listener.h"

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "services/oauth/callback_page.h"
#include "tests/unit/services/oauth/oauth_test_support.h"
#include "tests/unit/table_cases.h"

namespace vc::services::oauth {
namespace {

using vc::test::PrintTo;

using namespace testing;

// The listener's answer carrying page.
std::string ok_answer(const std::string& page) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
}

// What the listener on port writes for the built-in page with the script calling back host.
std::string built_in_page_answer(std::string_view host, uint16_t port) {
  const std::string page = "<html><head><script>fetch(\"http://" + std::string(host) + ":" +
                           std::to_string(port) +
                           "/cb\",{headers:{\"Full-Url\":window.location.href}})</script>"
                           "</head><body>Please return to the app.</body></html>";
  return ok_answer(page);
}

constexpr std::string_view kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";

std::string script_for(uint16_t port) { return callback_script("127.0.0.1", port); }

// The "Host" field of a request that addresses the listener on port as a browser would.
std::string host_field(uint16_t port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

// A browser's request for target on the listener on port, with more header lines after "Host".
std::string get(uint16_t port, std::string_view target, std::string_view fields = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\n" + host_field(port) + std::string(fields) +
         "\r\n";
}

std::string full_url_request(uint16_t port, std::string_view address) {
  return get(port, "/cb", "Full-Url: " + std::string(address) + "\r\n");
}

// A request head with count header fields, "Host" the first.
std::string request_with_fields(uint16_t port, size_t count) {
  std::string request = "GET /?code=1 HTTP/1.1\r\n" + host_field(port);
  for (size_t i = 1; i < count; ++i) request += "X-Field-" + std::to_string(i) + ": v\r\n";
  return request + "\r\n";
}

constexpr const char* kAddress = "http://127.0.0.1:5555/cb?code=a%20b&state=s#frag";

struct HostileCase {
  const char* name;
  // Drives the listeners (starting them through h) and checks every answer they give.
  std::function<void(Harness& h)> run;
  // The events raised over the whole row, in any order; "{port}" stands for the first port.
  std::vector<std::pair<std::string, std::string>> events;
  // Whether every listener of the row has ended by itself; otherwise each must still accept a
  // cancel at the end (it went on listening after what the row did to it).
  bool ended = true;
};

const HostileCase kCases[] = {
    {"two_listeners_at_once",
     [](Harness& h) {
       const uint16_t first = h.start();
       const uint16_t second = h.start();
       EXPECT_NE(first, second);
       EXPECT_EQ(send_request(second, full_url_request(second, "http://127.0.0.1/second")), "");
       EXPECT_EQ(send_request(first, full_url_request(first, "http://127.0.0.1/first")), "");
     },
     {{"oauth://url", "http://127.0.0.1/first"}, {"oauth://url", "http://127.0.0.1/second"}}},
    {"ports_first_in_use_takes_next",
     [](Harness& h) {
       const uint16_t busy = h.start();
       const uint16_t port = h.start("{\"ports\":[" + std::to_string(busy) + ",0]}");
       EXPECT_NE(port, busy);
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
       EXPECT_EQ(h.cancel(busy), shell::Answer::null());
     },
     {{"oauth://url", kAddress}}},
    {"ports_all_in_use_fail_with_last_error",
     [](Harness& h) {
       const uint16_t a = h.start();
       const uint16_t b = h.start();
       const shell::Answer answer = call(h.facility, "start",
                                         json_body("{\"config\":{\"ports\":[" + std::to_string(a) +
                                                   "," + std::to_string(b) + "]}}"));
       EXPECT_EQ(answer, shell::Answer::error(test::address_in_use_text()));
     },
     {},
     false},
#ifndef _WIN32
    // The port of a listener that has reported is free for the next sign-in at once, though the
    // connections the listener closed wait out their time on it. (POSIX sockets: the Windows
    // build's exclusive-use option is not what Wine's emulation of it does.)
    {"same_port_again_right_after_a_sign_in",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, get(port, "/?code=1")), built_in_page_answer("127.0.0.1", port));
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
       EXPECT_TRUE(h.os.all_ended());
       EXPECT_EQ(h.start("{\"ports\":[" + std::to_string(port) + "]}"), port);
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
     },
     {{"oauth://url", kAddress}, {"oauth://url", kAddress}}},
#endif
    {"ports_empty_list",
     [](Harness& h) {
       EXPECT_EQ(call(h.facility, "start", json_body(R"({"config":{"ports":[]}})")),
                 shell::Answer::error("could not resolve to any addresses"));
     },
     {}},
    {"ports_zero_is_system_choice",
     [](Harness& h) {
       const uint16_t port = h.start(R"({"ports":[0]})");
       EXPECT_NE(port, 0);
       EXPECT_EQ(send_request(port, get(port, "/")), built_in_page_answer("127.0.0.1", port));
     },
     {},
     false},
    {"page_for_root_with_query",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, "GET /?code=1&state=2 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                        std::to_string(port) + "\r\n\r\n"),
                 built_in_page_answer("127.0.0.1", port));
       // Every such request, a reload say, gets the page again.
       EXPECT_EQ(send_request(port, "GET /favicon.ico HTTP/1.0\nHost: 127.0.0.1:" +
                                        std::to_string(port) + "\n\n"),
                 built_in_page_answer("127.0.0.1", port));
     },
     {},
     false},
    // The script calls back the host name the browser used; the field's name is in any case.
    {"host_names_the_listener",
     [](Harness& h) {
       const uint16_t port = h.start();
       const std::string p = std::to_string(port);
       EXPECT_EQ(send_request(port, "GET / HTTP/1.1\r\nHost: localhost:" + p + "\r\n\r\n"),
                 built_in_page_answer("localhost", port));
       EXPECT_EQ(send_request(port, "GET / HTTP/1.1\r\nhost: localhost:" + p + "\r\n\r\n"),
                 built_in_page_answer("localhost", port));
       EXPECT_EQ(send_request(port, "GET / HTTP/1.1\r\nHOST: 127.0.0.1:" + p + "  \r\n\r\n"),
                 built_in_page_answer("127.0.0.1", port));
     },
     {},
     false},
    {"full_url_reported_without_answer_then_port_closed",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
       ASSERT_TRUE(h.os.all_ended());
       EXPECT_FALSE(Client(port).connected());
     },
     {{"oauth://url", kAddress}}},
    {"first_full_url_wins",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port,
                              get(port, "/cb",
                                  "Full-Url: https://a.example/1\r\n"
                                  "Full-Url: https://b.example/2\r\n")),
                 "");
     },
     {{"oauth://url", "https://a.example/1"}}},
    {"full_url_in_other_case_gets_the_page",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, get(port, "/cb", "full-url: https://a.example/\r\n")),
                 built_in_page_answer("127.0.0.1", port));
     },
     {},
     false},
    {"full_url_invalid_utf8_replaced",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, full_url_request(port, "https://a.example/\xff?x")), "");
     },
     {{"oauth://url", "https://a.example/\xef\xbf\xbd?x"}}},
    {"empty_full_url_ends_silently",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, get(port, "/cb", "Full-Url:\r\n")), "");
     },
     {}},
    {"relative_full_url",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, full_url_request(port, "word")), "");
     },
     {{"oauth://invalid-url", "relative URL without a base"}}},
    {"unparsable_host_in_full_url",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, full_url_request(port, "http://[::1/")), "");
     },
     {{"oauth://invalid-url", "invalid IPv6 address"}}},
    {"response_with_head",
     [](Harness& h) {
       const uint16_t port =
           h.start(R"({"response":"<html><head><title>t</title></head><head></html>"})");
       const std::string page = "<html><head>" + script_for(port) +
                                "<title>t</title></head><head>" + script_for(port) + "</html>";
       EXPECT_EQ(send_request(port, get(port, "/")), ok_answer(page));
     },
     {},
     false},
    {"response_with_body_only",
     [](Harness& h) {
       const uint16_t port = h.start(R"({"response":"<html><body>Grüße</body><HEAD></html>"})");
       const std::string page =
           "<html><head>" + script_for(port) + "</head><body>Grüße</body><HEAD></html>";
       // The length counts bytes: "ü" and "ß" take two each.
       EXPECT_EQ(send_request(port, get(port, "/")), ok_answer(page));
     },
     {},
     false},
    {"response_plain_text",
     [](Harness& h) {
       const uint16_t port = h.start(R"([null, "Done. <BODY>", null])");
       const std::string page = "<head>" + script_for(port) + "</head>Done. <BODY>";
       EXPECT_EQ(send_request(port, get(port, "/")), ok_answer(page));
     },
     {},
     false},
    {"redirect_mode_captures_target",
     [](Harness& h) {
       const uint16_t port = h.start(R"({"redirect_uri":"https://app.example/done"})");
       EXPECT_EQ(
           send_request(port, get(port, "/cb?code=1&state=%41", "Full-Url: ignored\r\n")),
           "HTTP/1.1 302 Found\r\nLocation: https://app.example/done\r\n"
           "Content-Length: 0\r\n\r\n");
     },
     {{"oauth://url", "http://127.0.0.1:{port}/cb?code=1&state=%41"}}},
    {"favicon_first_in_redirect_mode",
     [](Harness& h) {
       const uint16_t port = h.start(R"({"redirect_uri":"https://app.example/done"})");
       EXPECT_EQ(send_request(port, get(port, "/favicon.ico")),
                 "HTTP/1.1 302 Found\r\nLocation: https://app.example/done\r\n"
                 "Content-Length: 0\r\n\r\n");
     },
     {{"oauth://url", "http://127.0.0.1:{port}/favicon.ico"}}},
    {"exit_in_callback_mode",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, get(port, "/exit")), "");
     },
     {}},
    {"exit_in_redirect_mode",
     [](Harness& h) {
       const uint16_t port = h.start(R"({"redirect_uri":"https://a.example/"})");
       EXPECT_EQ(send_request(port, "POST /exit HTTP/1.0\r\n" + host_field(port) + "\r\n"), "");
     },
     {}},
    {"cancel_then_cancel_again",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(h.cancel(port), shell::Answer::null());
       ASSERT_TRUE(h.os.all_ended());
       EXPECT_EQ(h.cancel(port), shell::Answer::error(test::connection_refused_text()));
     },
     {}},
    {"stop_marker_from_any_local_sender",
     [](Harness& h) {
       EXPECT_EQ(send_request(h.start(), std::string_view(kStopMarker.data(), kStopMarker.size())),
                 "");
     },
     {}},
    {"unusual_method_is_accepted",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, "BREW /pot?x=1 HTTP/1.1\r\n" + host_field(port) + "\r\n"),
                 built_in_page_answer("127.0.0.1", port));
     },
     {},
     false},
    {"http2_version_closed_and_listener_goes_on",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, "GET / HTTP/2.0\r\n" + host_field(port) +
                                        "Full-Url: https://a.example/\r\n\r\n"), "");
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
     },
     {{"oauth://url", kAddress}}},
    {"32_fields_served_33_closed",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, request_with_fields(port, 32)),
                 built_in_page_answer("127.0.0.1", port));
       EXPECT_EQ(send_request(port, request_with_fields(port, 33)), "");
     },
     {},
     false},
    {"non_utf8_target_closed",
     [](Harness& h) {
       const uint16_t port = h.start(R"({"redirect_uri":"https://a.example/"})");
       EXPECT_EQ(send_request(port, get(port, "/\xc3\x28")), "");
     },
     {},
     false},
    // A connection that sends nothing is closed after its time-out instead of holding
    // the listener; the request queued behind it is then served.
    {"idle_connection_then_the_real_request",
     [](Harness& h) {
       const uint16_t port = h.start();
       Client idle(port);
       ASSERT_TRUE(idle.connected());
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
       EXPECT_EQ(idle.read_all(), "");
     },
     {{"oauth://url", kAddress}}},
    // The head's second half arrives in a later segment and is read too.
    {"head_split_across_two_writes",
     [](Harness& h) {
       const uint16_t port = h.start();
       Client client(port);
       const std::string request = get(port, "/cb", "Full-Url: https://a.example/?code=1#frag\r\n");
       const size_t half = request.find("#frag");
       client.send(request.substr(0, half));
       // A pause so the first part is read on its own; without it the two writes may travel as
       // one segment and the row would not show that the listener reads on.
       std::this_thread::sleep_for(std::chrono::milliseconds(200));
       client.send(request.substr(half));
       EXPECT_EQ(client.read_all(), "");
     },
     {{"oauth://url", "https://a.example/?code=1#frag"}}},
    {"split_request_line_gets_the_page",
     [](Harness& h) {
       const uint16_t port = h.start();
       Client client(port);
       client.send("GE");
       std::this_thread::sleep_for(std::chrono::milliseconds(200));
       client.send("T / HTTP/1.1\r\n" + host_field(port) + "\r\n");
       EXPECT_EQ(client.read_all(), built_in_page_answer("127.0.0.1", port));
     },
     {},
     false},
    {"cut_short_head_closed_after_peer_stops",
     [](Harness& h) {
       const uint16_t port = h.start();
       Client client(port);
       client.send("GET /cb HTTP/1.1\r\nFull-Url: https://a.example/\r\n");
       client.shutdown_send();
       EXPECT_EQ(client.read_all(), "");
     },
     {},
     false},
    {"garbage_4k_closed_and_listener_goes_on",
     [](Harness& h) {
       const uint16_t port = h.start();
       std::mt19937 random(8);
       std::string garbage(4096, '\0');
       for (char& c : garbage) c = static_cast<char>(random() % 32);  // control bytes
       EXPECT_EQ(send_request(port, garbage), "");
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
     },
     {{"oauth://url", kAddress}}},
    // A full buffer of token characters is a request line still going on: used as far as it got
    // (no target, no "Host"), so it is refused.
    {"full_buffer_of_token_bytes",
     [](Harness& h) {
       const uint16_t port = h.start();
       EXPECT_EQ(send_request(port, std::string(kRequestBufferSize, 'A')), kBadRequest);
     },
     {},
     false},
    {"reset_mid_request",
     [](Harness& h) {
       const uint16_t port = h.start();
       Client client(port);
       client.send("GET /cb HTTP/1.1\r\nFull-Url: https://a.exa");
       client.reset();
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
     },
     {{"oauth://url", kAddress}}},
    // Requests that do not address the listener by 127.0.0.1 or localhost and its port (a page
    // that rebound its own name to 127.0.0.1, a local process forging the result) get 400 and
    // change nothing; the browser's request after them is reported.
    {"forged_hosts_refused",
     [](Harness& h) {
       const uint16_t port = h.start();
       const std::string p = std::to_string(port);
       const std::string other = std::to_string(port == 65535 ? 1 : port + 1);
       const std::string forged_fields[] = {
           "",                                                   // no Host at all
           "Host: evil.test:" + p + "\r\n",                      // DNS rebinding
           "Host: evil.test\r\n",
           "Host: 127.0.0.1\r\n",                                // no port
           "Host: localhost\r\n",
           "Host: 127.0.0.1:" + other + "\r\n",                  // another port
           "Host: localhost:" + p + ".evil.test\r\n",
           "Host: localhostx:" + p + "\r\n",
           "Host: LOCALHOST:" + p + "\r\n",
           "Host: [::1]:" + p + "\r\n",
           "Host: 127.0.0.1:" + p + "@evil.test\r\n",
           "Host: localhost:" + p + "\r\nHost: 127.0.0.1:" + p + "\r\n",  // two Host fields
           "Host: evil.test\r\nhost: 127.0.0.1:" + p + "\r\n",
       };
       for (const std::string& fields : forged_fields) {
         EXPECT_EQ(send_request(port, "GET /cb HTTP/1.1\r\n" + fields +
                                          "Full-Url: https://evil.test/?code=stolen\r\n\r\n"),
                   kBadRequest)
             << fields;
         EXPECT_EQ(send_request(port, "GET /exit HTTP/1.1\r\n" + fields + "\r\n"), kBadRequest)
             << fields;
       }
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
     },
     {{"oauth://url", kAddress}}},
    // In redirect mode the captured address is built from the target: only "/..." may make it.
    {"redirect_mode_needs_origin_form_target_and_host",
     [](Harness& h) {
       const uint16_t port = h.start(R"({"redirect_uri":"https://app.example/done"})");
       for (const char* target : {"@evil.test/?code=x", "http://evil.test/?code=x", "*",
                                  "evil.test:80", ".evil.test/?code=x"}) {
         EXPECT_EQ(send_request(port, get(port, target)), kBadRequest) << target;
       }
       EXPECT_EQ(send_request(port, "GET /?code=x HTTP/1.1\r\nHost: evil.test:" +
                                        std::to_string(port) + "\r\n\r\n"),
                 kBadRequest);
       EXPECT_EQ(send_request(port, get(port, "/?code=1")),
                 "HTTP/1.1 302 Found\r\nLocation: https://app.example/done\r\n"
                 "Content-Length: 0\r\n\r\n");
     },
     {{"oauth://url", "http://127.0.0.1:{port}/?code=1"}}},
    // A client that never stops sending: the listener judges the first buffer, closes, and the
    // browser after it is served.
    {"endless_header_then_the_browser",
     [](Harness& h) {
       const uint16_t port = h.start();
       {
         Client endless(port);
         endless.send(get(port, "/", "X-Endless: ").substr(0, 40) + std::string(16 << 20, 'a'));
       }
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
     },
     {{"oauth://url", kAddress}}},
    // Clients that connect and trickle (or send nothing) would each hold the listener for its
    // read time-out; a cancel stops it at once all the same, and nothing is raised.
    {"slow_clients_then_cancel",
     [](Harness& h) {
       const uint16_t port = h.start();
       std::vector<std::unique_ptr<Client>> slow;
       for (int i = 0; i < 20; ++i) {
         slow.push_back(std::make_unique<Client>(port));
         slow.back()->send("G");
       }
       EXPECT_EQ(h.cancel(port), shell::Answer::null());
       ASSERT_TRUE(h.os.all_ended());
       for (auto& client : slow) EXPECT_EQ(client->read_all(), "");
     },
     {}},
    {"burst_of_1000_connections",
     [](Harness& h) {
       const uint16_t port = h.start();
       for (int i = 0; i < 1000; ++i) {
         Client client(port);
         if (i % 2 == 1) client.send("\x01");
       }
       EXPECT_EQ(send_request(port, full_url_request(port, kAddress)), "");
     },
     {{"oauth://url", kAddress}}},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileClientTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileClientTest, ReportsAtMostOnceAndLeaksNothing) {
  const HostileCase& c = GetParam();
  const size_t threads_before = thread_count();
  const auto files_before = open_file_count();
  {
    Harness h;
    c.run(h);
    if (!c.ended) {
      // Still listening after all that: a cancel reaches it.
      for (uint16_t port : h.ports) EXPECT_EQ(h.cancel(port), shell::Answer::null()) << port;
    }
    if (!h.os.all_ended()) {
      ADD_FAILURE() << "a listener is still running";
      for (uint16_t port : h.ports) Client(port).send(std::string_view(kStopMarker.data(), 4));
    }
    h.os.join_all();
    for (size_t size : h.os.stack_sizes()) EXPECT_EQ(size, 2u * 1024 * 1024);

    std::vector<RaisedEvent> expected;
    for (const auto& [name, payload] : c.events) {
      std::string text = payload;
      if (auto at = text.find("{port}"); at != std::string::npos) {
        text.replace(at, 6, std::to_string(h.ports.at(0)));
      }
      expected.push_back({name, web::Json(text)});
    }
    std::vector<RaisedEvent> raised = h.recorder.events();
    std::sort(expected.begin(), expected.end());
    std::sort(raised.begin(), raised.end());
    EXPECT_EQ(raised, expected);
    // Every port is free again.
    for (uint16_t port : h.ports) EXPECT_FALSE(Client(port).connected()) << port;
  }
  EXPECT_EQ(settled_thread_count(threads_before), threads_before);
  EXPECT_EQ(open_file_count(), files_before);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileClientTest, ::testing::ValuesIn(kCases),
                         vc::test::CaseName());

// On port 80 browsers send "Host" without the port, http's default: the listener takes the name
// alone there as well as with ":80", and still refuses other ports and names. Needs the right to
// bind port 80 and the port free; skipped otherwise.
TEST(DefaultPortTest, HostWithoutThePortAddressesAListenerOnPort80) {
  Harness h;
  const shell::Answer started = call(h.facility, "start", json_body(R"({"config":{"ports":[80]}})"));
  if (started.kind() != shell::Answer::Kind::kJson) {
    GTEST_SKIP() << "port 80 cannot be bound here: " << started.json_text();
  }
  ASSERT_EQ(started.json_text(), "80");
  const auto request = [](std::string_view target, std::string_view host,
                          std::string_view fields = "") {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(host) + "\r\n" +
           std::string(fields) + "\r\n";
  };
  EXPECT_EQ(send_request(80, request("/?code=1", "127.0.0.1")),
            built_in_page_answer("127.0.0.1", 80));
  EXPECT_EQ(send_request(80, request("/?code=1", "localhost")),
            built_in_page_answer("localhost", 80));
  EXPECT_EQ(send_request(80, request("/?code=1", "127.0.0.1:80")),
            built_in_page_answer("127.0.0.1", 80));
  for (const char* forged : {"127.0.0.1:81", "evil.test", "localhost.evil.test", "127.0.0.1:"}) {
    EXPECT_EQ(send_request(80, request("/?code=1", forged)), kBadRequest) << forged;
  }
  const std::string captured = send_request(
      80, request("/cb", "localhost", "Full-Url: " + std::string(kAddress) + "\r\n"));
  EXPECT_EQ(captured, "");
  if (!captured.empty()) h.cancel(80);  // still listening: end it, so the test ends
  h.os.join_all();
  EXPECT_EQ(h.recorder.events(), (std::vector<RaisedEvent>{{"oauth://url", web::Json(kAddress)}}));
}

// A cancel answers as a refused connection only once the listener has closed its port: until
// then the port still takes connections, and a page that cancels until it is refused relies on
// the port being free after that.
TEST(ListenerRegistryTest, ListenerStaysStoppableUntilItsPortIsClosed) {
  ListenerRegistry registry;
  ASSERT_TRUE(registry.reserve());
  auto wakeup = shell::LoopbackWakeup::create().value();
  registry.attach(4711, wakeup);
  EXPECT_TRUE(registry.stop(4711));
  EXPECT_TRUE(wakeup->signalled());
  EXPECT_TRUE(registry.stop(4711));  // told to stop, still holding the port
  registry.remove(4711, wakeup.get());
  EXPECT_FALSE(registry.stop(4711));
  EXPECT_EQ(registry.live(), 0u);
}

}  // namespace
}  // namespace vc::services::oauth
