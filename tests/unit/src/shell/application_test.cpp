/*
 * Drives the application builder, the run loop's set-up step and the window builder against a fake
 * backend, and checks what reaches that backend. A test sets the fake's errors and takes its
 * shared record before moving the fake into the builder; afterwards the record is its view of the
 * windows asked for. Windows are judged by the options recorded for them: the tests call the
 * stored callbacks with address text, as a web engine would, and watch which window callbacks and
 * facilities are asked, and in what order. Failures are compared as full error texts, so wording
 * and prefixes count as behaviour here.
 */
#include "src/shell/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/unit/src/shell/fake_backend.h"
#include "tests/unit/table_cases.h"

namespace vc::shell {
namespace {

using vc::test::PrintTo;

using ::testing::ElementsAre;
using testing::FakeBackend;

// Even with no embedded assets the context carries the product identity and the compiled-in 32 x
// 32 default icon, which several tests below rely on.
context::Context test_context() {
  return context::create_context(context::EmbeddedAssets{}).value();
}

// A facility that logs, into a shared list, each navigation it is asked about and answers with a
// fixed verdict; it can also refuse to initialise.
class ProbeFacility : public Facility {
 public:
  // The log is borrowed, not owned: it must outlive the facility, and so the application that
  // holds the facility. With the last two arguments left out, the probe allows every navigation
  // and initialises without error.
  ProbeFacility(std::string name, std::vector<std::string>* log,
                NavigationVerdict verdict = NavigationVerdict::kAllow,
                std::optional<std::string> init_error = std::nullopt)
      : name_(std::move(name)), log_(log), verdict_(verdict), init_error_(std::move(init_error)) {}
  std::string_view name() const override { return name_; }
  // The text given at construction becomes the tail of the build error: "no loopback" for oauth
  // ends up as "failed to initialise facility `oauth`: no loopback".
  web::Result<void, std::string> initialize(Application&) override {
    if (init_error_) return web::fail(*init_error_);
    return web::Result<void, std::string>::ok();
  }
  // Writes the facility's name and the normalised address before answering, so the log shows the
  // order of asking, and a facility that was not asked leaves no entry.
  NavigationVerdict on_navigation(const web::Url& url) override {
    log_->push_back(name_ + " " + url.href());
    return verdict_;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  NavigationVerdict verdict_;
  std::optional<std::string> init_error_;
};

// Copies the names into strings, since name() returns only a view into the facility. emplace_back
// is needed because a string is not built implicitly from a string_view.
std::vector<std::string> names_in_order(const Application& app) {
  std::vector<std::string> names;
  for (const auto& facility : app.facilities().in_order()) names.emplace_back(facility->name());
  return names;
}

// Two registered services give four facilities: the services keep their order and event and window
// follow them. Navigation asks facilities in turn, so this order affects behaviour.
TEST(ApplicationBuilderTest, KeepsRegistrationOrderAndAppendsBuiltinFacilities) {
  std::vector<std::string> log;
  ApplicationBuilder builder(std::make_unique<FakeBackend>());
  builder.register_facility(std::make_unique<ProbeFacility>("opener", &log));
  builder.register_facility(std::make_unique<ProbeFacility>("oauth", &log));
  auto app = std::move(builder).build(test_context());
  ASSERT_TRUE(app);
  EXPECT_THAT(names_in_order(**app), ElementsAre("opener", "oauth", "event", "window"));
  // Must stop the test on null, because the next line dereferences the same lookup.
  ASSERT_NE((*app)->facilities().find("oauth"), nullptr);
  EXPECT_EQ((*app)->facilities().find("oauth")->name(), "oauth");
  EXPECT_EQ((*app)->facilities().find("window")->name(), "window");
  EXPECT_EQ((*app)->facilities().find("core:event"), nullptr);  // names, not identifiers
  EXPECT_EQ((*app)->context().identity.product_name, "Vellumcove");
}

// What goes wrong while building, and the whole error text expected. A facility with nullopt
// initialises normally; one with a text fails with it. start_error is handed to the fake backend,
// and nullopt there means the window system starts.
struct BuildFailureCase {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> facilities;  // name, init error
  std::optional<ShellError> start_error;
  const char* expected_text;
};

const BuildFailureCase kBuildFailures[] = {
    {"window_system_unavailable",
     {},
     ShellError{ShellErrorKind::kWindowSystemUnavailable, "cannot open display"},
     "failed to start the window system: cannot open display"},
    {"facility_refuses_to_initialise",
     {{"opener", std::nullopt}, {"oauth", "no loopback"}},
     std::nullopt,
     "failed to initialise facility `oauth`: no loopback"},
    {"duplicate_service_name",
     {{"opener", std::nullopt}, {"opener", std::nullopt}},
     std::nullopt,
     "facility `opener` registered twice"},
    // A service may not take a built-in facility's name.
    {"service_named_like_builtin",
     {{"window", std::nullopt}},
     std::nullopt,
     "facility `window` registered twice"},
};

class BuildFailureTest : public ::testing::TestWithParam<BuildFailureCase> {};

TEST_P(BuildFailureTest, ReportsTheFirstErrorWithItsDescription) {
  std::vector<std::string> log;
  auto backend = std::make_unique<FakeBackend>();
  // Set before the backend is moved into the builder, after which the test no longer holds it.
  backend->start_error = GetParam().start_error;
  ApplicationBuilder builder(std::move(backend));
  // Registration itself reports nothing, even for a repeated name; the duplicate shows up only as
  // an error from build().
  for (const auto& [name, init_error] : GetParam().facilities) {
    builder.register_facility(
        std::make_unique<ProbeFacility>(name, &log, NavigationVerdict::kAllow, init_error));
  }
  auto app = std::move(builder).build(test_context());
  ASSERT_FALSE(app);
  // The text is the error's own detail behind a prefix for its kind: "cannot open display" becomes
  // "failed to start the window system: cannot open display".
  EXPECT_EQ(shell_error_text(app.error()), GetParam().expected_text);
}

INSTANTIATE_TEST_SUITE_P(Table, BuildFailureTest, ::testing::ValuesIn(kBuildFailures),
                         vc::test::CaseName());

TEST(ApplicationRunTest, CallsTheSetupStepOnceWhenReadyAndReturnsZero) {
  auto backend = std::make_unique<FakeBackend>();
  backend->ready_reports_to_send = 2;  // a second report must not run the step again
  // The record is shared with the backend, so the set-up step can still read it once the
  // application owns the backend.
  auto record = backend->record;
  ApplicationBuilder builder(std::move(backend));
  int calls = 0;
  Application* seen = nullptr;
  // The step captures this test's locals by reference, which works because run() is called, and
  // returns, while they are still alive.
  builder.set_setup([&](Application& app) {
    ++calls;
    seen = &app;
    EXPECT_EQ(record->ready_reports, 1);  // called from within the ready report
    return web::Result<void, SetupError>::ok();
  });
  auto app = std::move(builder).build(test_context());
  ASSERT_TRUE(app);
  EXPECT_EQ(calls, 0);  // building does not run it
  EXPECT_EQ((*app)->run(), 0);
  EXPECT_EQ(calls, 1);
  // The step was given the very application that build() returned, not another object.
  EXPECT_EQ(seen, app->get());
}

// The ready report ends the process on a set-up error. The step has created a window first: the
// window goes with the process, which aborts without returning to the loop.
TEST(ApplicationRunDeathTest, SetupErrorIsFatalWithItsDescription) {
  // EXPECT_EXIT runs this in a child process, so the abort does not take the test program with it.
  // Returning at all, whether from run() or with the 1 for a failed build, fails the death test.
  auto run_failing_setup = [] {
    ApplicationBuilder builder(std::make_unique<FakeBackend>());
    builder.set_setup([](Application& app) -> web::Result<void, SetupError> {
      auto url = web::parse_url("https://www.vellumcove.com/app");
      auto window = WindowBuilder(app, "main", *url).build();
      EXPECT_TRUE(window);
      return web::fail(SetupError{"window creation failed: no web view runtime"});
    });
    auto app = std::move(builder).build(test_context());
    return app ? (*app)->run() : 1;
  };
  // The pattern is anchored at both ends and includes the newline, so anything else written to
  // standard error around the message makes the match fail.
  EXPECT_EXIT(run_failing_setup(), testing::ended_by_fatal(),
              "^Failed to setup app: error encountered during setup hook: window creation "
              "failed: no web view runtime\n$");
}

class WindowBuilderTest : public ::testing::Test {
 protected:
  // Sets up one facility that allows and, after it, one that refuses. A navigation the window
  // itself allows therefore reaches both and ends as kRefuse, with a log entry from each.
  WindowBuilderTest() {
    auto fake = std::make_unique<FakeBackend>();
    record_ = fake->record;
    ApplicationBuilder builder(std::move(fake));
    builder.register_facility(std::make_unique<ProbeFacility>("opener", &log_));
    builder.register_facility(
        std::make_unique<ProbeFacility>("oauth", &log_, NavigationVerdict::kRefuse));
    // The inner move lets build() use up the builder; the outer one lets value() give away the
    // unique_ptr, which cannot be copied.
    app_ = std::move(std::move(builder).build(test_context())).value();
  }

  // Gives a fresh builder on each call, with the same label and address, so a test can create
  // several windows in one application.
  WindowBuilder builder() {
    return WindowBuilder(*app_, "main", *web::parse_url("https://h.test/app"));
  }

  // Declared before app_ on purpose: members are destroyed in reverse order, so the application
  // and its facilities, which point at this log, go first.
  std::vector<std::string> log_;
  std::shared_ptr<testing::FakeRecord> record_;
  std::unique_ptr<Application> app_;
};

// Sets each value to something other than the default, and the two scripts to opposite frame
// flags, so an option that is dropped or mixed up shows.
TEST_F(WindowBuilderTest, HandsEveryOptionToTheBackend) {
  auto handle = builder()
                    .title("Vellumcove")
                    .inner_size(1200, 800)
                    .min_inner_size(800, 560)
                    .add_document_script("a()", true)
                    .add_document_script("b()", false)
                    .build();
  ASSERT_TRUE(handle);
  EXPECT_EQ((*handle)->label(), "main");
  ASSERT_EQ(record_->windows.size(), 1u);
  const WindowOptions& options = record_->windows[0];
  EXPECT_EQ(options.label, "main");
  EXPECT_EQ(options.url, "https://h.test/app");
  EXPECT_EQ(options.title, "Vellumcove");
  EXPECT_EQ(options.inner_size, (LogicalSize{1200, 800}));
  EXPECT_EQ(options.min_inner_size, (LogicalSize{800, 560}));
  ASSERT_EQ(options.document_scripts.size(), 2u);
  EXPECT_EQ(options.document_scripts[0].source, "a()");
  EXPECT_TRUE(options.document_scripts[0].top_frame_only);
  EXPECT_FALSE(options.document_scripts[1].top_frame_only);
}

TEST_F(WindowBuilderTest, DefaultsAreUntitledEightHundredBySixHundredWithoutMinimum) {
  ASSERT_TRUE(builder().build());
  const WindowOptions& options = record_->windows.at(0);
  EXPECT_EQ(options.title, "");
  EXPECT_EQ(options.inner_size, (LogicalSize{800, 600}));
  EXPECT_FALSE(options.min_inner_size);
  EXPECT_TRUE(options.document_scripts.empty());
  // The window has no navigation callback here, yet the facilities are still asked: opener allows
  // and oauth refuses, which gives the verdict.
  EXPECT_EQ(options.decide_navigation("https://anywhere.test/"),
            NavigationVerdict::kRefuse);  // oauth
  ASSERT_TRUE(options.decide_new_window);
  // No callback: refused, and nowhere to send it.
  EXPECT_EQ(options.decide_new_window("https://anywhere.test/"), NavigationVerdict::kRefuse);
}

TEST_F(WindowBuilderTest, NavigationAsksTheWindowThenEachFacilityInOrder) {
  std::vector<std::string> window_calls;
  // Captured by reference, so assigning to it later changes the window's answer without creating
  // another window.
  NavigationVerdict window_verdict = NavigationVerdict::kAllow;
  ASSERT_TRUE(builder()
                  .on_navigation([&](const web::Url& url) {
                    window_calls.push_back(url.href());
                    return window_verdict;
                  })
                  .build());
  const WindowOptions& options = record_->windows.at(0);

  // The engine's text is parsed first: the callbacks see the normalised URL.
  EXPECT_EQ(options.decide_navigation("HTTPS://Example.COM/a/../b"), NavigationVerdict::kRefuse);
  // Scheme and host are lower-cased and "/a/../b" is resolved to "/b" before the callback runs.
  EXPECT_THAT(window_calls, ElementsAre("https://example.com/b"));
  // opener allows, so oauth is asked too; oauth refuses.
  EXPECT_THAT(log_, ElementsAre("opener https://example.com/b", "oauth https://example.com/b"));

  // A refusal by the window's own callback asks no facility.
  window_verdict = NavigationVerdict::kRefuse;
  // Removes the two entries from the first navigation, so an empty log afterwards proves that no
  // facility was asked.
  log_.clear();
  EXPECT_EQ(options.decide_navigation("https://example.com/"), NavigationVerdict::kRefuse);
  EXPECT_TRUE(log_.empty());
  // So does one that sends the address to the browser; the verdict comes back as it is, for the
  // window to carry out.
  window_verdict = NavigationVerdict::kRefuseAndOpenExternally;
  EXPECT_EQ(options.decide_navigation("https://example.com/"),
            NavigationVerdict::kRefuseAndOpenExternally);
  EXPECT_TRUE(log_.empty());

  // An address that does not parse is allowed without asking anyone.
  window_calls.clear();
  EXPECT_EQ(options.decide_navigation("https://exa mple.com/"), NavigationVerdict::kAllow);
  EXPECT_TRUE(window_calls.empty());
  EXPECT_TRUE(log_.empty());
}

TEST_F(WindowBuilderTest, OwnPagesAreTheWindowUrlsOriginUnlessTheWindowSaysOtherwise) {
  ASSERT_TRUE(builder().build());
  std::vector<std::string> calls;
  ASSERT_TRUE(builder()
                  .own_pages([&](const web::Url& url) {
                    calls.push_back(url.href());
                    return url.hostname() == "own.test";
                  })
                  .build());
  // Both references are taken after the second window is recorded, so they stay valid even if the
  // list moves its elements as it grows.
  const WindowOptions& by_default = record_->windows.at(0);
  const WindowOptions& own = record_->windows.at(1);

  struct Page { const char* address; bool by_default; bool own; };
  const Page pages[] = {
      {"https://h.test/elsewhere?x", true, false},
      {"HTTPS://H.TEST:443/app", true, false},  // parsed: the same tuple
      {"http://h.test/app", false, false},      // another scheme is another origin
      {"https://h.test:8443/app", false, false},
      {"https://sub.h.test/app", false, false},
      {"https://own.test/", false, true},
      {"about:blank", false, false},
      {"https://exa mple.test/", false, false},  // does not parse: nobody is asked
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.address);
    EXPECT_EQ(by_default.is_own_page(page.address), page.by_default);
    EXPECT_EQ(own.is_own_page(page.address), page.own);
  }
  // Only the second window has a callback, and it is asked once for each address that parses:
  // seven calls for eight pages.
  EXPECT_EQ(calls.size(), std::size(pages) - 1);
}

TEST_F(WindowBuilderTest, NewWindowRequestsReachTheCallbackOnlyWhenTheyParse) {
  std::vector<std::string> calls;
  ASSERT_TRUE(builder()
                  .on_new_window([&](const web::Url& url) {
                    calls.push_back(url.href());
                    return NavigationVerdict::kRefuseAndOpenExternally;
                  })
                  .build());
  const WindowOptions& options = record_->windows.at(0);
  EXPECT_EQ(options.decide_new_window("https://example.com"),
            NavigationVerdict::kRefuseAndOpenExternally);
  // The bracket is never closed, so parsing fails and the request is refused. This is the opposite
  // of navigation, where an address that does not parse is allowed.
  EXPECT_EQ(options.decide_new_window("http://[::1"), NavigationVerdict::kRefuse);
  EXPECT_THAT(calls, ElementsAre("https://example.com/"));
}

// Builds its own application instead of using the fixture's, because the fake's window error has
// to be set before the backend is handed over.
TEST_F(WindowBuilderTest, BackendWindowErrorIsReturned) {
  auto fake = std::make_unique<FakeBackend>();
  fake->window_error = ShellError{ShellErrorKind::kWindowCreationFailed, "no web view"};
  auto app = std::move(ApplicationBuilder(std::move(fake))).build(test_context());
  ASSERT_TRUE(app);
  auto handle = WindowBuilder(**app, "main", *web::parse_url("https://h.test/")).build();
  ASSERT_FALSE(handle);
  EXPECT_EQ(shell_error_text(handle.error()), "failed to create window: no web view");
}

// The window icon: the context's default unless the builder is given one, and refused at window
// creation (no window made) unless it holds width * height * 4 bytes.
const std::vector<std::uint8_t> kIconBytes(4097, 0x7F);

// An icon's byte count is given apart from its width and height, so a row can make them disagree.
// The count may not exceed the 4097 bytes of kIconBytes, since the test takes a span of that
// length from them.
struct WindowIconCase {
  const char* name;
  size_t bytes;  // taken from kIconBytes
  uint32_t width, height;
  // After "failed to create window: the window icon holds "; nullptr: the window is created.
  const char* expected_error;
};

// The accepted sizes are exact: 32 x 32 x 4 = 4096, and 3 x 2 x 4 = 24 for an image that is not
// square. One byte either way is refused.
const WindowIconCase kWindowIcons[] = {
    {"exact_32", 4096, 32, 32, nullptr},
    {"exact_non_square", 24, 3, 2, nullptr},
    {"one_byte_short", 4095, 32, 32, "4095 bytes, but a 32 x 32 RGBA image needs 4096"},
    {"one_byte_over", 4097, 32, 32, "4097 bytes, but a 32 x 32 RGBA image needs 4096"},
    // RGB without alpha: three bytes a pixel.
    {"rgb_not_rgba", 3072, 32, 32, "3072 bytes, but a 32 x 32 RGBA image needs 4096"},
    // 65536 x 65536 x 4 wraps to 0 in 32 bits; the check must not take it for an empty image.
    {"size_product_wraps_32_bits", 0, 65536, 65536,
     "0 bytes, but a 65536 x 65536 RGBA image needs 17179869184"},
};

// Takes the application and builder() from the window fixture and adds only the parameter
// interface. Deriving from TestWithParam as well would bring in a second Test base and make the
// class ambiguous.
class WindowIconTest : public WindowBuilderTest,
                       public ::testing::WithParamInterface<WindowIconCase> {};

TEST_P(WindowIconTest, OwnIconIsCheckedAndHandedOn) {
  const WindowIconCase& row = GetParam();
  const context::WindowIcon icon{std::span(kIconBytes).first(row.bytes), row.width, row.height};
  auto handle = builder().icon(icon).build();
  if (row.expected_error) {
    ASSERT_FALSE(handle);
    EXPECT_EQ(shell_error_text(handle.error()),
              std::string("failed to create window: the window icon holds ") + row.expected_error);
    // The size check comes before the backend is asked, so a refused icon leaves no window behind.
    EXPECT_TRUE(record_->windows.empty());
    return;
  }
  ASSERT_TRUE(handle);
  const auto& given = record_->windows.at(0).icon;
  ASSERT_TRUE(given);
  // Compares addresses, not contents: the backend gets a view of the caller's bytes, so the caller
  // must keep them alive while the view is in use.
  EXPECT_EQ(given->pixels.data(), kIconBytes.data());  // borrowed, not copied
  EXPECT_EQ(given->pixels.size(), row.bytes);
  EXPECT_EQ(given->width, row.width);
  EXPECT_EQ(given->height, row.height);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowIconTest, ::testing::ValuesIn(kWindowIcons),
                         vc::test::CaseName());

TEST_F(WindowBuilderTest, WindowWithoutItsOwnIconGetsTheContextsDefault) {
  ASSERT_TRUE(builder().build());
  const auto& icon = record_->windows.at(0).icon;
  ASSERT_TRUE(icon);
  const context::WindowIcon& default_icon = app_->context().default_window_icon;
  EXPECT_EQ(icon->pixels.data(), default_icon.pixels.data());  // the compiled-in pixels, in place
  EXPECT_EQ(icon->pixels.size(), 4096u);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
}

TEST(WindowIconDefaultTest, DefaultIconOfTheWrongSizeFailsWindowCreation) {
  auto fake = std::make_unique<FakeBackend>();
  auto record = fake->record;
  context::Context context = test_context();
  // Shortens only this context's view, from 4096 to 4000 bytes; the compiled-in pixels, which
  // other contexts refer to as well, are not changed.
  context.default_window_icon.pixels = context.default_window_icon.pixels.first(4000);
  auto app = std::move(ApplicationBuilder(std::move(fake))).build(std::move(context));
  // Building succeeds with the bad default icon: the size is checked when a window is created, not
  // when the application is.
  ASSERT_TRUE(app);
  auto handle = WindowBuilder(**app, "main", *web::parse_url("https://h.test/")).build();
  ASSERT_FALSE(handle);
  EXPECT_EQ(shell_error_text(handle.error()),
            "failed to create window: the window icon holds 4000 bytes, but a 32 x 32 RGBA image "
            "needs 4096");
  EXPECT_TRUE(record->windows.empty());
}

}  // namespace
}  // namespace vc::shell
