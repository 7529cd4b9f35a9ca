// The event and window facilities in an application on the fake backend. The web view's "page" is
// a JavaScriptCore context that runs the bridge's and the facilities' real page scripts, and every
// script the facilities evaluate in the view runs there, so listen, delivery and the page's
// dispatcher are checked together.
#include "services/event/event_facility.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "services/bridge/page_scripts.h"
#include "services/dispatch/dispatch.h"
#include "services/event/window_facility.h"
#include "src/shell/application.h"
#include "tests/unit/services/bridge/js_engine.h"
#include "tests/unit/services/dispatch/recording_pool.h"
#include "tests/unit/src/shell/fake_backend.h"
#include "tests/unit/table_cases.h"

namespace vc::services::event {
namespace {

using vc::test::PrintTo;

using bridge::testing::evaluate_json;
using shell::Answer;
using shell::CloseVerdict;
using shell::WindowEvent;

// What the page needs of the platform, and `got`: every delivery a handler receives, as
// [tag, event, payload, id].
constexpr std::string_view kPlatform = R"(
  var window = globalThis;
  var console = { warn: () => {}, error: () => {} };
  var nextId = 100;
  var crypto = {
    getRandomValues: (a) => { for (let i = 0; i < a.length; i++) a[i] = nextId++; return a; },
  };
  var setInterval = () => 0;
  var clearInterval = () => {};
  var document = { addEventListener: () => {} };  // the drag-region script's press listener
  window.ipc = Object.freeze({ postMessage: () => {} });
  var got = [];
  function handler(tag) {
    return window.__COVE_INTERNALS__.transformCallback(
        (e) => got.push([tag, e.event, e.payload, e.id]));
  }
)";

// A web view whose page is a JavaScriptCore context; scripts run at once, on the caller's thread
// (the tests call the facilities on one thread). new_document() starts an empty page.
class PageView : public shell::WebViewHandle {
 public:
  // The members have their initial values before the body runs, so new_document() starts from
  // serial 0 and a null context, and the first page has serial 1.
  PageView(std::string label, std::vector<std::string> document_scripts)
      : label_(std::move(label)), document_scripts_(std::move(document_scripts)) {
    new_document();
  }
  ~PageView() override { g_clear_object(&page_); }

  const std::string& label() const override { return label_; }
  void evaluate_script(std::string script, std::string source_uri) override {
    // Recorded before the script runs, so a script that throws is still listed. Tests read this
    // list to tell whether the page was touched at all.
    sources.push_back(source_uri);
    auto run = evaluate_json(page_, script);
    EXPECT_TRUE(run) << source_uri << ": " << (run ? "" : run.error());
  }
  void request_focus() override { ++focus_requests; }
  uint64_t document_serial() const override { return serial_; }

  void new_document() {
    // Each page gets a new serial, which is how a call from an earlier page can be told from one
    // of the page now shown.
    ++serial_;
    // Drops the old page with its callbacks, its listener registry and its `got` list. On the
    // first call the pointer is null and this does nothing.
    g_clear_object(&page_);
    page_ = jsc_context_new();  // transfer full
    // Comes first because the document scripts rely on window, crypto and the other globals it
    // defines. The fatal assertions need a function that returns void, which is why the scripts
    // are loaded here and not in the constructor.
    ASSERT_TRUE(evaluate_json(page_, kPlatform));
    for (const std::string& script : document_scripts_) {
      auto run = evaluate_json(page_, script);
      ASSERT_TRUE(run) << run.error();
    }
  }

  web::Json eval(std::string_view code) {
    auto result = evaluate_json(page_, code);
    EXPECT_TRUE(result) << code << ": " << (result ? "" : result.error());
    // "undefined" is not JSON text, so parsing it would fail. It is reported as null, as is a
    // script that did not run.
    if (!result || *result == "undefined") return nullptr;
    return web::Json::parse(*result);
  }

  std::vector<std::string> sources;  // source_uri of every evaluated script, in order
  int focus_requests = 0;

 private:
  std::string label_;
  std::vector<std::string> document_scripts_;
  uint64_t serial_ = 0;
  JSCContext* page_ = nullptr;
};

// The fake backend, with page views whose document scripts are the bridge's and those the layer
// composed for the window.
class PageBackend : public shell::testing::FakeBackend {
 public:
  web::Result<std::shared_ptr<shell::WebViewHandle>, shell::ShellError> create_window(
      shell::WindowOptions options) override {
    // The window's label is given for both the window and the web view. The bridge's scripts come
    // first in the list, and those composed for the window follow, so the latter can use the
    // internals the bridge sets up.
    auto scripts = bridge::render_page_scripts(
        {"0123456789abcdefghij", "{scheme}://localhost", options.label, options.label});
    EXPECT_TRUE(scripts);
    for (const shell::DocumentScript& script : options.document_scripts) {
      scripts->push_back(script.source);
    }
    auto view = std::make_shared<PageView>(options.label, std::move(scripts).value());
    // The view and the options are appended once each per window, so one index finds both:
    // views[0] and windows[0] are "main". The options are moved last, after their label and
    // scripts have been read.
    views->push_back(view);
    record->windows.push_back(std::move(options));
    return std::shared_ptr<shell::WebViewHandle>(view);
  }
  // Shared so that the fixture can keep hold of the list after the backend itself has moved into
  // the application.
  std::shared_ptr<std::vector<std::shared_ptr<PageView>>> views =
      std::make_shared<std::vector<std::shared_ptr<PageView>>>();
};

class EventFacilityTest : public ::testing::Test {
 protected:
  EventFacilityTest() {
    auto backend = std::make_unique<PageBackend>();
    // Both pointers are taken before the backend is moved into the builder; afterwards it can no
    // longer be reached from here.
    record_ = backend->record;
    views_ = backend->views;
    shell::ApplicationBuilder builder(std::move(backend));
    builder.provide_builtin_facility(std::make_unique<EventFacility>());
    builder.provide_builtin_facility(std::make_unique<WindowFacility>());
    app_ = std::move(std::move(builder).build(
                         context::create_context(context::EmbeddedAssets{}).value()))
               .value();
    // A borrowed pointer to the facility that was handed to the builder, valid while app_ lives.
    // The concrete type is needed for broadcast(), which the tests call directly.
    events_ = static_cast<EventFacility*>(app_->facilities().find("event"));
    windows_ = app_->facilities().find("window");
    // This order fixes the indexes used throughout: 0 is "main" and 1 is "second".
    for (const char* label : {"main", "second"}) {
      auto built =
          shell::WindowBuilder(*app_, label, *web::parse_url("https://www.vellumcove.com/app"))
              .build();
      EXPECT_TRUE(built);
    }
  }

  PageView& view(size_t i = 0) { return *(*views_)[i]; }
  const shell::WindowOptions& options(size_t i = 0) { return record_->windows[i]; }

  // Runs command of facility as if dispatch had admitted it from view i; the answer. With
  // page_left_first, view i commits a new document after the call arrived and before the command
  // runs (the page that asked is gone by then).
  Answer call(shell::Facility* facility, std::string command, web::Json body, size_t i = 0,
              bool page_left_first = false) {
    std::optional<Answer> answer;
    shell::Invocation invocation;
    invocation.command = command;
    invocation.request.command = "plugin:" + std::string(facility->name()) + "|" + command;
    invocation.request.origin = web::parse_url("https://www.vellumcove.com/app").value();
    invocation.request.body = std::move(body);
    invocation.request.window_label = invocation.request.webview_label = view(i).label();
    // Read before the page may be replaced below, so with page_left_first the request carries the
    // old serial, for example 1 while the view is already at 2.
    invocation.request.document = view(i).document_serial();
    invocation.webview = (*views_)[i];
    // Writes to a local, which works because the command is expected to answer before run_command
    // returns. The check after the run reports one that does not.
    invocation.respond = [&answer](Answer a) { answer = std::move(a); };
    if (page_left_first) {
      // The view changes page first and the layer is told second, so listeners are dropped while
      // the view already reports its new serial.
      view(i).new_document();
      options(i).on_document_committed();
    }
    facility->run_command(std::move(invocation));
    EXPECT_TRUE(answer.has_value()) << command << " was not answered";
    return answer.value_or(Answer::error("no answer"));
  }

  // Subscribes in page i with a handler tagged tag; the event id.
  uint32_t listen(const std::string& tag, const std::string& event, const web::Json& target,
                  size_t i = 0) {
    // The page registers the function and returns its numeric callback id. That number is what
    // "listen" takes as the handler; the function itself stays in the page.
    const web::Json handler = view(i).eval("handler('" + tag + "')");
    Answer answer = call(events_, "listen", {{"event", event}, {"target", target},
                                             {"handler", handler}}, i);
    EXPECT_EQ(answer.kind(), Answer::Kind::kJson) << answer.json_text();
    return web::Json::parse(answer.json_text()).get<uint32_t>();
  }

  // splice(0) empties the list as it returns it, so each call sees just the deliveries since the
  // one before.
  web::Json got(size_t i = 0) { return view(i).eval("got.splice(0)"); }

  std::shared_ptr<shell::testing::FakeRecord> record_;
  std::shared_ptr<std::vector<std::shared_ptr<PageView>>> views_;
  std::unique_ptr<shell::Application> app_;
  EventFacility* events_ = nullptr;
  shell::Facility* windows_ = nullptr;
};

TEST_F(EventFacilityTest, EachSubscriberGetsTheEventOnceWithItsOwnId) {
  const uint32_t first = listen("first", "αβγ", {{"kind", "Any"}});
  const uint32_t second = listen("second", "αβγ", {{"kind", "Any"}});
  const uint32_t other = listen("other-name", "δ", {{"kind", "Any"}});
  // Ids come from one counter across event names: "δ" continues the sequence that "αβγ" started
  // and does not begin its own.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(other, second + 1);

  events_->broadcast("αβγ", {{"address", "http://127.0.0.1:1/"}});
  // The deliveries are compared in order, so subscribers are also required to be called in the
  // order they subscribed.
  EXPECT_EQ(got(), web::Json::parse(R"([
    ["first", "αβγ", {"address": "http://127.0.0.1:1/"}, )" + std::to_string(first) + R"(],
    ["second", "αβγ", {"address": "http://127.0.0.1:1/"}, )" + std::to_string(second) + "]]"));
  // The other page listens for nothing: no script was evaluated there.
  EXPECT_EQ(view(1).sources, std::vector<std::string>{});

  // Unlisten: the id is no longer listed, though the page keeps the function; again: null.
  for (int round = 0; round < 2; ++round) {
    Answer answer = call(events_, "unlisten", {{"event", "αβγ"}, {"eventId", first}});
    EXPECT_EQ(answer, Answer::null());
  }
  // An unknown name with an unknown id is answered the same way as a known one, so a page may
  // unlisten without knowing whether the entry still exists.
  EXPECT_EQ(call(events_, "unlisten", {{"event", "never"}, {"eventId", 4000000000u}}),
            Answer::null());
  // Shows that the removal took effect for the first id alone: the second subscriber to the same
  // name still gets the payload.
  events_->broadcast("αβγ", 7);
  EXPECT_EQ(got(),
            web::Json::parse("[[\"second\", \"αβγ\", 7, " + std::to_string(second) + "]]"));
}

TEST_F(EventFacilityTest, PayloadTextThatIsNotUtf8IsDeliveredWithReplacementCharacters) {
  const uint32_t id = listen("t", "cove://drag-drop", {{"kind", "Any"}});
  // The byte e9 opens a three-byte UTF-8 sequence, but the text ends right after it. The broken
  // sequence must become one U+FFFD and not cost the page the whole event.
  events_->broadcast("cove://drag-drop", {{"paths", {"/tmp/caf\xe9"}}});
  EXPECT_EQ(got(), web::Json::parse(R"([["t", "cove://drag-drop", {"paths": ["/tmp/caf\ufffd"]},
                                        )" + std::to_string(id) + "]]"));
}

TEST_F(EventFacilityTest, RefusedArgumentsRegisterNothing) {
  struct Case {
    const char* name;
    web::Json body;
    const char* error;
  };
  // Arguments are read in the order event, target, handler, and the first bad one is the answer.
  // The bounds of a handler id are probed at -1 and at 4294967296, which is one more than a u32
  // can hold.
  const Case cases[] = {
      {"missing_event", {{"target", {{"kind", "Any"}}}, {"handler", 1}},
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"name_with_quote", {{"event", "it's"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
       "invalid args `event` for command `listen`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"name_not_text", {{"event", 3}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
       "invalid args `event` for command `listen`: invalid type: integer `3`, expected a string"},
      // The name is read first: a bad name is the answer even when the target is bad too.
      {"bad_name_and_target", {{"event", "a b"}, {"target", 1}, {"handler", 1}},
       "invalid args `event` for command `listen`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"unknown_kind", {{"event", "x"}, {"target", {{"kind", "Nobody"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: unknown variant `Nobody`, expected one of "
       "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"missing_label", {{"event", "x"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `label`"},
      {"negative_handler", {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"handler_too_large",
       {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 4294967296u}},
       "invalid args `handler` for command `listen`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"missing_handler", {{"event", "x"}, {"target", {{"kind", "Any"}}}},
       "invalid args `handler` for command `listen`: command listen missing required key "
       "handler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call(events_, "listen", c.body), Answer::error(c.error));
  }
  // No refused call evaluated a script, and the check that follows shows that the page's registry
  // object was not created either.
  EXPECT_EQ(view().sources, std::vector<std::string>{});
  EXPECT_EQ(view().eval("typeof window.__internal_unstable_listeners_object_id__"), "undefined");
  // U+2028 is a line separator, which could end a JavaScript string literal before ES2019. The
  // name rule refuses it like any other character outside its set.
  EXPECT_EQ(call(events_, "unlisten", {{"event", "a\u2028b"}, {"eventId", 1}}),
            Answer::error("invalid args `event` for command `unlisten`: Event name must include "
                          "only alphanumeric characters, `-`, `/`, `:` and `_`."));
  EXPECT_EQ(call(events_, "unlisten", {{"event", "x"}}),
            Answer::error("invalid args `eventId` for command `unlisten`: command unlisten "
                          "missing required key eventId"));
}

TEST_F(EventFacilityTest, RegistryHasTheShapeThePageExpects) {
  const uint32_t id = listen("t", "cove://focus", {{"kind", "Window"}, {"label", "main"}});
  // Property descriptors are read because the entries are not enumerable and Object.keys would
  // miss them. The registry and its per-name table cannot be replaced, while an entry is
  // configurable and so can be deleted. Null prototypes keep inherited names such as "toString"
  // from looking like events. The handler id is 100 because the page's fake random source starts
  // there and this is its first callback.
  EXPECT_EQ(view().eval(R"((() => {
    const name = "__internal_unstable_listeners_object_id__";
    const d = (o, k) => { const x = Object.getOwnPropertyDescriptor(o, k);
                          return [x.writable, x.enumerable, x.configurable]; };
    const registry = window[name];
    const byName = registry["cove://focus"];
    const key = Object.getOwnPropertyNames(byName)[0];
    return { global: d(window, name), byName: d(registry, "cove://focus"),
             entry: d(byName, key), key, value: byName[key],
             protos: [Object.getPrototypeOf(registry), Object.getPrototypeOf(byName)],
             listed: Object.keys(window).includes(name) };
  })())"),
            web::Json::parse(R"({"global": [false, false, false], "byName": [false, false, false],
              "entry": [false, false, true], "key": ")" + std::to_string(id) + R"(",
              "value": {"target": {"kind": "Window", "label": "main"}, "handlerId": 100},
              "protos": [null, null], "listed": false})"));
}

struct ReachCase {
  const char* name;
  const char* target;
  bool window_event;  // a window event of "main" reaches it
};

// The label alone does not decide: a "Webview" or "AnyLabel" target naming "main" is passed over,
// while "Window" and "WebviewWindow" with the same label are reached.
const ReachCase kReaches[] = {
    {"any", R"({"kind":"Any"})", true},
    {"window_main", R"({"kind":"Window","label":"main"})", true},
    {"webview_window_main", R"({"kind":"WebviewWindow","label":"main"})", true},
    {"window_other", R"({"kind":"Window","label":"second"})", false},
    {"webview_window_other", R"({"kind":"WebviewWindow","label":"second"})", false},
    {"app", R"({"kind":"App"})", false},
    {"webview_main", R"({"kind":"Webview","label":"main"})", false},
    {"any_label_main", R"({"kind":"AnyLabel","label":"main"})", false},
};

class WindowEventReachTest : public EventFacilityTest,
                             public ::testing::WithParamInterface<ReachCase> {};

// Every window event kind goes to the page through the layer's callback, under its name and
// payload; broadcasts reach every target.
TEST_P(WindowEventReachTest, WindowEventsReachAnyAndTheWindowsLabelOnly) {
  const web::Json target = web::Json::parse(GetParam().target);
  struct Raised {
    WindowEvent event;
    const char* name;
    const char* payload;
  };
  const Raised raised[] = {
      {{.kind = WindowEvent::Kind::kResized, .size = {2400, 1600}}, "cove://resize",
       R"({"width":2400,"height":1600})"},
      {{.kind = WindowEvent::Kind::kMoved, .position = {-10, 20}}, "cove://move",
       R"({"x":-10,"y":20})"},
      {{.kind = WindowEvent::Kind::kFocused}, "cove://focus", "null"},
      {{.kind = WindowEvent::Kind::kBlurred}, "cove://blur", "null"},
      {{.kind = WindowEvent::Kind::kScaleChanged, .size = {200, 100}, .scale_factor = 2},
       "cove://scale-change", R"({"scaleFactor":2.0,"size":{"width":200,"height":100}})"},
      {{.kind = WindowEvent::Kind::kThemeChanged, .theme = shell::Theme::kDark},
       "cove://theme-changed", R"("dark")"},
      {{.kind = WindowEvent::Kind::kDragEnter, .position = {3, 4}, .paths = {"/tmp/a b"}},
       "cove://drag-enter", R"({"paths":["/tmp/a b"],"position":{"x":3,"y":4}})"},
      {{.kind = WindowEvent::Kind::kDragOver, .position = {5, 6}}, "cove://drag-over",
       R"({"position":{"x":5,"y":6}})"},
      {{.kind = WindowEvent::Kind::kDragDrop, .position = {7, 8}, .paths = {"/x"}},
       "cove://drag-drop", R"({"paths":["/x"],"position":{"x":7,"y":8}})"},
      {{.kind = WindowEvent::Kind::kDragLeave}, "cove://drag-leave", "null"},
  };
  for (const Raised& r : raised) {
    SCOPED_TRACE(r.name);
    // A new listener is added for each event name. Those from earlier rounds listen to other
    // names, so one delivery is the most an event can cause here.
    const uint32_t id = listen("t", r.name, target);
    options(0).on_window_event(r.event);
    const web::Json expected = web::Json::array(
        {web::Json::array({"t", r.name, web::Json::parse(r.payload), id})});
    EXPECT_EQ(got(), GetParam().window_event ? expected : web::Json::array());
    // Proves that the listener is registered and working, so an empty list above came from its
    // target and not from a failed listen.
    events_->broadcast(r.name, 1);
    EXPECT_EQ(got(), web::Json::array({web::Json::array({"t", r.name, 1, id})}));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WindowEventReachTest, ::testing::ValuesIn(kReaches),
                         vc::test::CaseName());

struct CloseCase {
  const char* name;
  const char* event;
  const char* target;
  CloseVerdict verdict;
  // Counted separately from the verdict because the two can differ: a listener with target "Any"
  // is told of both requests and yet does not keep the window open.
  size_t deliveries;  // of the two close requests the test makes
};

// Keeping the window open takes both the close-requested event name and a target that names this
// window. The last row has the right target but listens to another event, so the window closes and
// nothing is delivered.
const CloseCase kCloses[] = {
    {"no_listener", nullptr, nullptr, CloseVerdict::kClose, 0},
    {"window_main", "cove://close-requested", R"({"kind":"Window","label":"main"})",
     CloseVerdict::kKeepOpen, 2},
    {"webview_window_main", "cove://close-requested",
     R"({"kind":"WebviewWindow","label":"main"})", CloseVerdict::kKeepOpen, 2},
    // These still get the event, but the window closes.
    {"any", "cove://close-requested", R"({"kind":"Any"})", CloseVerdict::kClose, 2},
    {"app", "cove://close-requested", R"({"kind":"App"})", CloseVerdict::kClose, 0},
    {"window_other", "cove://close-requested", R"({"kind":"Window","label":"second"})",
     CloseVerdict::kClose, 0},
    {"other_event", "cove://destroyed", R"({"kind":"Window","label":"main"})",
     CloseVerdict::kClose, 0},
};

class CloseRequestTest : public EventFacilityTest,
                         public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseRequestTest, OnlyAListenerForThisWindowKeepsItOpen) {
  const CloseCase& c = GetParam();
  // The first row has no event name, so it subscribes nothing and shows the verdict for a page
  // without listeners.
  if (c.event) listen("t", c.event, web::Json::parse(c.target));
  EXPECT_EQ(options(0).on_close_requested(), c.verdict);
  EXPECT_EQ(options(0).on_close_requested(), c.verdict);  // and again: nothing was used up
  // Two requests were made, so a reached listener has two deliveries: keeping the window open once
  // does not silence the next request.
  EXPECT_EQ(got().size(), c.deliveries);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseRequestTest, ::testing::ValuesIn(kCloses),
                         vc::test::CaseName());

TEST_F(EventFacilityTest, ANewDocumentDropsItsViewsListenersOnly) {
  listen("keep", "cove://close-requested", {{"kind", "Window"}, {"label", "main"}});
  const uint32_t second_page = listen("elsewhere", "cove://focus", {{"kind", "Any"}}, 1);
  // Confirms that the listener works before the reload; without this, the later kClose could also
  // mean that it had not been registered.
  ASSERT_EQ(options(0).on_close_requested(), CloseVerdict::kKeepOpen);

  // The page reloads: the new document's registry is empty, and the window closes again.
  view(0).new_document();
  options(0).on_document_committed();
  // Taken after the commit callback, so the comparison below covers just what the close request
  // evaluates.
  const size_t evaluated = view(0).sources.size();
  EXPECT_EQ(options(0).on_close_requested(), CloseVerdict::kClose);
  EXPECT_EQ(view(0).sources.size(), evaluated);  // nothing left to deliver to

  // The other web view keeps its listener.
  events_->broadcast("cove://focus", nullptr);
  EXPECT_EQ(got(1), web::Json::parse("[[\"elsewhere\", \"cove://focus\", null, " +
                                     std::to_string(second_page) + "]]"));
}

TEST_F(EventFacilityTest, AListenWhosePageLeftBeforeItRanRegistersNothing) {
  const std::string name = "oauth://url";
  // Made before the call, while the old page still exists. The id it returns refers to a callback
  // that goes away with that page.
  const web::Json handler = view(0).eval("handler('gone')");
  Answer late = call(events_, "listen",
                     {{"event", name}, {"target", {{"kind", "Any"}}}, {"handler", handler}}, 0,
                     /*page_left_first=*/true);
  // The late call is still answered with JSON and not with an error. What must not happen is that
  // the new page inherits the listener.
  EXPECT_EQ(late.kind(), Answer::Kind::kJson) << late.json_text();
  // new_document() leaves this list alone, so it is cleared here to make the count cover the
  // broadcast alone.
  view(0).sources.clear();
  events_->broadcast(name, "https://gone.test/");
  EXPECT_EQ(std::count(view(0).sources.begin(), view(0).sources.end(), "event-delivery.js"), 0);
  // The same listen from the page that is there now is registered and delivered.
  const uint32_t id = listen("here", name, {{"kind", "Any"}});
  // The same name now reaches the page, which shows that the late listen left nothing behind that
  // blocks or doubles a later one.
  events_->broadcast(name, "https://here.test/");
  EXPECT_EQ(got(), web::Json::parse(R"([["here", "oauth://url", "https://here.test/", )" +
                                    std::to_string(id) + "]]"));
}

TEST_F(EventFacilityTest, UnregisterListenerDropsTheFunctionAndKeepsTheEntry) {
  const uint32_t id = listen("t", "e", {{"kind", "Any"}});
  // The script looks up the callback before and after removing it. The call with an unknown name
  // comes in between and must pass without an exception, or the whole script would fail. The last
  // two results require the listeners object to be frozen and absent from the enumerable globals.
  EXPECT_EQ(view().eval(R"((() => {
    const listeners = window.__COVE_EVENT_LISTENERS__;
    const entry = window.__internal_unstable_listeners_object_id__["e"][")" +
                        std::to_string(id) + R"("];
    const before = window.__COVE_INTERNALS__.callbacks.has(entry.handlerId);
    listeners.unregisterListener("no-such-name", 1);
    listeners.unregisterListener("e", )" + std::to_string(id) + R"();
    return [before, window.__COVE_INTERNALS__.callbacks.has(entry.handlerId),
            Object.isFrozen(listeners), Object.keys(window).includes("__COVE_EVENT_LISTENERS__")];
  })())"),
            web::Json::parse("[true, false, true, false]"));
  // The shell still lists the id; the page's dispatcher finds no function and calls nothing.
  events_->broadcast("e", 1);
  // Empty although the shell still evaluates a delivery: a missing function is skipped quietly,
  // and a script error would have failed the test in evaluate_script.
  EXPECT_EQ(got(), web::Json::array());
}

TEST_F(EventFacilityTest, EmitFromThePageReachesEveryListenerOfTheName) {
  listen("any", "x", {{"kind", "Any"}});
  listen("app", "x", {{"kind", "App"}});
  // No window is called "nowhere", yet this listener is counted below: an emit goes by the event's
  // name and does not look at targets.
  listen("other-window", "x", {{"kind", "Window"}, {"label", "nowhere"}});
  EXPECT_EQ(call(events_, "emit", {{"event", "x"}, {"payload", 1}}), Answer::null());
  EXPECT_EQ(got().size(), 3u);
  // The payload is left out as well, but the answer speaks of the name, which is the argument at
  // fault here.
  EXPECT_EQ(call(events_, "emit", {{"event", "x y"}}),
            Answer::error("invalid args `event` for command `emit`: Event name must include only "
                          "alphanumeric characters, `-`, `/`, `:` and `_`."));
}

struct FocusCase {
  const char* name;
  const char* body;
  const char* error;     // nullptr: answered null
  // One number is enough because a call raises at most one window; the test turns it into an
  // expected count for each view.
  int focused_view;      // the view whose window is raised, -1 for none
};

// A label that is absent, null or empty means the calling window, which is view 0 in these rows.
// Other labels must match exactly, so "Main" is as unknown as "third", and a number is an argument
// error and not a failed lookup.
const FocusCase kFocusCases[] = {
    {"no_arguments", "{}", nullptr, 0},
    {"null_label", R"({"label":null})", nullptr, 0},
    {"empty_label", R"({"label":""})", nullptr, 0},
    {"own_label", R"({"label":"main"})", nullptr, 0},
    {"other_window", R"({"label":"second"})", nullptr, 1},
    {"unknown_label", R"({"label":"third"})", "window not found", -1},
    {"labels_are_case_sensitive", R"({"label":"Main"})", "window not found", -1},
    {"label_not_text", R"({"label":5})",
     "invalid args `label` for command `set_focus`: invalid type: integer `5`, expected a string",
     -1},
};

class SetFocusTest : public EventFacilityTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(SetFocusTest, RaisesTheLabelledOrCallingWindow) {
  const FocusCase& c = GetParam();
  const Answer answer = call(windows_, "set_focus", web::Json::parse(c.body));
  EXPECT_EQ(answer, c.error ? Answer::error(c.error) : Answer::null());
  // Both views are checked in each row, so raising the wrong window, or the right one twice, fails
  // as well.
  EXPECT_EQ(view(0).focus_requests, c.focused_view == 0 ? 1 : 0);
  EXPECT_EQ(view(1).focus_requests, c.focused_view == 1 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SetFocusTest, ::testing::ValuesIn(kFocusCases),
                         vc::test::CaseName());

TEST_F(EventFacilityTest, WindowLeavesTheApplicationWhenDestroyed) {
  listen("t", "cove://destroyed", {{"kind", "Window"}, {"label", "main"}});
  options(0).on_window_event({.kind = WindowEvent::Kind::kDestroyed});
  // The page is told of the destruction even though its window leaves the application: the
  // listener aimed at "main" still gets the event. The page can be read here because views_ shares
  // ownership of it.
  EXPECT_EQ(got().size(), 1u);
  // Called from the second window, which still exists, so the error is about the label asked for
  // and not about the caller.
  EXPECT_EQ(call(windows_, "set_focus", {{"label", "main"}}, 1),
            Answer::error("window not found"));
}

// Through dispatch, as a transport hands the page's calls over: every event and window command
// the page is granted is answered before dispatch returns, and nothing goes to the worker pool.
// A listen's entry reaches the page before its answer.
TEST_F(EventFacilityTest, DispatchAnswersEventAndWindowCallsAtOnceWithoutThePool) {
  // The table and the pool are declared before the dispatcher, so they are destroyed after it. The
  // pool has to last because its settings capture a pointer to it.
  const context::PermissionTable table = context::PermissionTable::resolve_default().value();
  services::testing::RecordingPool pool;
  const Dispatcher dispatcher(pool.settings(), table, app_->facilities());
  std::vector<std::string> order;  // evaluated scripts and answers, as they happened
  auto dispatch = [&](const std::string& identifier, web::Json body) {
    std::optional<Answer> answer;
    dispatcher.dispatch(
        services::testing::app_page_call(identifier, std::move(body), "main",
                                         view(0).document_serial()),
        (*views_)[0], [&](Answer given) {
          // Moves the scripts evaluated since the last answer into the order list and then adds
          // the answer itself. A listen that answered before its entry reached the page would put
          // "answer" ahead of "event-listen.js".
          order.insert(order.end(), view(0).sources.begin(), view(0).sources.end());
          view(0).sources.clear();
          order.push_back("answer " + identifier);
          answer = std::move(given);
        });
    EXPECT_TRUE(answer.has_value()) << identifier << " was not answered at dispatch";
    EXPECT_EQ(pool.waiting(), 0u) << identifier << " went to the worker pool";
    // Drains the pool while this call's locals are alive. A task left waiting would hold a
    // responder that refers to an answer already gone.
    pool.run_all();
    return answer.value_or(Answer::error("no answer"));
  };

  const web::Json handler = view(0).eval("handler('t')");
  const Answer id = dispatch("plugin:event|listen",
                             {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", handler}});
  // Fatal because the text is used below as the event id; an error message in its place would make
  // the later checks meaningless.
  ASSERT_EQ(id.kind(), Answer::Kind::kJson);
  events_->broadcast("x", 1);
  EXPECT_EQ(got(), web::Json::parse(R"([["t", "x", 1, )" + id.json_text() + "]]"));
  // The id goes back as a number and not as text, so the answer is parsed before it is put in the
  // body.
  EXPECT_EQ(dispatch("plugin:event|unlisten", {{"event", "x"}, {"eventId", web::Json::parse(
                                                                              id.json_text())}}),
            Answer::null());
  // An empty body names no label, so the calling window is raised; the request carries "main",
  // which is view 0.
  EXPECT_EQ(dispatch("plugin:window|set_focus", web::Json::object()), Answer::null());
  EXPECT_EQ(view(0).focus_requests, 1);
  // Argument errors keep their texts.
  EXPECT_EQ(dispatch("plugin:event|unlisten", {{"event", "x"}}),
            Answer::error("invalid args `eventId` for command `unlisten`: command unlisten "
                          "missing required key eventId"));
  // "event-delivery.js" comes from the direct broadcast and is noted with the next answer, that of
  // unlisten. No script stands between the later answers, so neither unlisten nor set_focus
  // evaluates anything in the page.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "event-listen.js", "answer plugin:event|listen", "event-delivery.js",
                       "answer plugin:event|unlisten",
                       "answer plugin:window|set_focus", "answer plugin:event|unlisten"}));
}

}  // namespace
}  // namespace vc::services::event
