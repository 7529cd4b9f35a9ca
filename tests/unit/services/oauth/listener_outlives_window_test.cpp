// A listener whose window closes while a browser is still sending: the application, and with it
// the event facility the listener reports to, is destroyed before the listener raises its event.
// The listener thread holds only the facility's broadcast link, which is cut as the facility
// goes, so the late event is dropped instead of reaching freed memory (the sanitizer build runs
// this test to show it).
#include <memory>

#include "services/event/event_facility.h"
#include "src/shell/application.h"
#include "tests/unit/services/oauth/oauth_test_support.h"
#include "tests/unit/src/shell/fake_backend.h"

namespace vc::services::oauth {
namespace {

using namespace testing;

TEST(ListenerOutlivesWindowTest, EventAfterTheApplicationIsGoneIsDropped) {
  // The listener threads, joinable here so the test sees the late event raised; declared first,
  // they outlive the application.
  JoiningOsServices os;
  uint16_t port = 0;
  std::unique_ptr<Client> browser;
  {
    // Wired as the program wires it: the OAuth facility's emitter holds the event facility's
    // broadcast link.
    shell::ApplicationBuilder builder(std::make_unique<shell::testing::FakeBackend>());
    auto events = std::make_unique<event::EventFacility>();
    builder.register_facility(std::make_unique<OauthFacility>(
        os, [link = events->broadcast_link()](std::string_view name, const web::Json& payload) {
          link->broadcast(name, payload);
        }));
    builder.provide_builtin_facility(std::move(events));
    auto app = std::move(builder).build(context::create_context(context::EmbeddedAssets{}).value());
    ASSERT_TRUE(app);
    ASSERT_TRUE(shell::WindowBuilder(**app, "main", *web::parse_url("https://www.vellumcove.com/app"))
                    .build());

    const shell::Answer started = call(*(*app)->facilities().find("oauth"), "start", json_body("{}"));
    ASSERT_EQ(started.kind(), shell::Answer::Kind::kJson) << started.json_text();
    port = static_cast<uint16_t>(std::stoul(started.json_text()));
    // The browser is mid-request: the head has begun but not ended.
    browser = std::make_unique<Client>(port);
    ASSERT_TRUE(browser->connected());
    browser->send("GET /cb HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
  }  // the window closes: the application and its facilities are destroyed

  // The rest of the request arrives; the listener reports, to nobody.
  browser->send("Full-Url: http://127.0.0.1/?code=late\r\n\r\n");
  EXPECT_EQ(browser->read_all(), "");
  ASSERT_TRUE(os.all_ended());
  os.join_all();
  EXPECT_FALSE(Client(port).connected());
}

}  // namespace
}  // namespace vc::services::oauth
