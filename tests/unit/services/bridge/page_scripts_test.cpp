#include "services/bridge/page_scripts.h"

#include <string>

#include <gtest/gtest.h>

#include "src/web/json_reader.h"
#include "src/web/json_string_literal.h"
#include "tests/unit/services/bridge/js_engine.h"
#include "tests/unit/table_cases.h"

namespace vc::services::bridge {
namespace {

using vc::test::PrintTo;

using testing::check_syntax;
using testing::evaluate_json;

// Holds no quote, backslash or control character, so escaping leaves it as it is. The tests depend
// on that when they search a script for the raw key and when they paste it into JSON text.
constexpr const char* kKey = "Ab1.-:+=^!/*?&<>()[]";  // every kind of Z85 character

PageScriptValues values() { return {kKey, "{scheme}://localhost", "main", "main"}; }

// Scripts are only parsed here, never run, so the bare context needs no `window` or other platform
// objects.
TEST(PageScriptsTest, RenderEveryPlaceholderIntoValidJavaScript) {
  auto scripts = render_page_scripts(values());
  ASSERT_TRUE(scripts) << template_error_text(scripts.error());
  ASSERT_EQ(scripts->size(), 4u);
  g_autoptr(JSCContext) context = jsc_context_new();  // transfer full
  // Must stay in the order render_page_scripts returns: the index picks the expected sourceURL,
  // and index 1 is taken as the one script that may contain the key.
  const char* const files[] = {"prelude.js", "request_transport.js", "metadata.js", "bundle.js"};
  for (size_t i = 0; i < scripts->size(); ++i) {
    const std::string& script = (*scripts)[i];
    // Any `{{` still present would be a placeholder that was not filled in.
    EXPECT_EQ(script.find("{{"), std::string::npos) << files[i];
    // The sourceURL comment has to be the last line, with its newline, so that errors in an
    // evaluated script are reported under this name.
    EXPECT_TRUE(script.ends_with(std::string("//# sourceURL=services/bridge/") + files[i] + "\n"))
        << files[i];
    auto syntax = check_syntax(context, script);
    EXPECT_TRUE(syntax) << files[i] << ": " << (syntax ? "" : syntax.error());
    // The key is held by the request transport's closure and by nothing else.
    EXPECT_EQ(script.find(kKey) != std::string::npos, i == 1) << files[i];
  }
}

// One row of the template table. A row has either `rendered` or `error`: when `rendered` is
// nullopt the rendering must fail with exactly the text in `error`, otherwise `error` stays empty
// and is not looked at.
struct TemplateCase {
  const char* name;
  const char* source;
  std::vector<shell::TemplateValue> values;
  std::optional<std::string> rendered;  // nullopt: fails with error
  std::string error;
};

const TemplateCase kTemplates[] = {
    {"replaces_quoted_placeholder", R"(const a = "{{a_b}}"; const b = "{{a_b}}";)",
     {{"a_b", "x"}}, R"(const a = "x"; const b = "x";)", ""},
    {"escapes_value", R"(f("{{v}}"))", {{"v", "\"\\\n</script>\xE2\x80\xA8\xC3\xA9"}},
     R"(f("\"\\\n</script>\u2028\u00e9"))", ""},
    {"unknown_placeholder", R"(f("{{v}}", "{{w}}"))", {{"v", "1"}}, std::nullopt,
     "page script placeholder `w` has no value"},
    {"unused_value", R"(f("{{v}}"))", {{"v", "1"}, {"w", "2"}}, std::nullopt,
     "page script value `w` is not used"},
    {"unquoted_placeholder", R"(f({{v}}))", {{"v", "1"}}, std::nullopt,
     "malformed page script placeholder near `{{v}})`"},
    {"unclosed_placeholder", R"(f("{{v))", {{"v", "1"}}, std::nullopt,
     "malformed page script placeholder near `\"{{v)`"},
};

class TemplateTest : public ::testing::TestWithParam<TemplateCase> {};

// The ASSERT checks stop the test before a missing result or a missing error is dereferenced.
TEST_P(TemplateTest, RendersOrNamesTheFault) {
  const TemplateCase& row = GetParam();
  auto rendered = shell::render_script(row.source, row.values);
  if (row.rendered) {
    ASSERT_TRUE(rendered) << template_error_text(rendered.error());
    EXPECT_EQ(*rendered, *row.rendered);
  } else {
    ASSERT_FALSE(rendered);
    EXPECT_EQ(template_error_text(rendered.error()), row.error);
  }
}

// Each row becomes a test of its own, so one failing template does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, TemplateTest, ::testing::ValuesIn(kTemplates),
                         vc::test::CaseName());

// The parts of the web platform the scripts use, reduced to what lets a test drive them: random
// ids count up, timers run when the test ticks them, fetch answers from a queue the test fills
// (or fails when it is empty), `ipc.postMessage` and the console record.
constexpr std::string_view kPlatform = R"(
  var window = globalThis;
  var log = { warn: [], error: [], fetched: [], posted: [], texts: [] };
  var console = { warn: (t) => log.warn.push(String(t)), error: (t) => log.error.push(String(t)) };
  var nextId = 100;
  var crypto = {
    getRandomValues: (a) => { for (let i = 0; i < a.length; i++) a[i] = nextId++; return a; },
  };
  var timers = [];
  var setInterval = (f, ms) => timers.push({ f, ms });
  var clearInterval = (id) => { timers[id - 1] = null; };
  function tick() { for (const t of timers) if (t) t.f(); }
  class Headers {
    constructor(init) { this.map = new Map(); for (const k in init) this.set(k, init[k]); }
    set(k, v) { this.map.set(k.toLowerCase(), String(v)); }
    get(k) { return this.map.has(k.toLowerCase()) ? this.map.get(k.toLowerCase()) : null; }
    entries() { return this.map.entries(); }
  }
  var responses = [];
  function fetch(url, init) {
    // A Headers object or a record of names to values, as fetch takes either.
    const headers = init.headers instanceof Headers ? Object.fromEntries(init.headers.entries())
                                                    : new Headers(init.headers).map;
    const headerObject = headers instanceof Map ? Object.fromEntries(headers) : headers;
    const body = typeof init.body === "string" ? init.body : Array.from(new Uint8Array(init.body.buffer || init.body));
    log.fetched.push({ url, method: init.method, headers: headerObject, body });
    const next = responses.shift();
    if (!next) return Promise.reject(new TypeError("Load failed"));
    const h = new Headers(next.headers);
    return Promise.resolve({
      headers: h,
      json: () => Promise.resolve(JSON.parse(next.body)),
      text: () => Promise.resolve(next.body),
      arrayBuffer: () => Promise.resolve(new Uint8Array(next.bytes).buffer),
    });
  }
  window.ipc = Object.freeze({
    postMessage: (t) => { log.texts.push(t); log.posted.push(JSON.parse(t)); },
  });
  var settled = [];
  function track(p) { p.then((v) => settled.push(["resolved", v instanceof ArrayBuffer ? Array.from(new Uint8Array(v)) : v]),
                              (e) => settled.push(["rejected", e])); }
)";

// GoogleTest builds a new fixture for each test, so each starts with a fresh context: empty logs,
// no timers, and random ids counting from 100 again. The literal ids in the expectations rely on
// this.
class PageBehaviourTest : public ::testing::Test {
 protected:
  // The platform has to be evaluated first, because the scripts use `window` as soon as they run.
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a half-built
  // page.
  void SetUp() override {
    ASSERT_TRUE(evaluate_json(context_, kPlatform));
    auto scripts = render_page_scripts(values());
    ASSERT_TRUE(scripts);
    // Keeps the order of render_page_scripts, since later scripts may use what earlier ones
    // defined.
    for (const std::string& script : *scripts) {
      auto run = evaluate_json(context_, script);
      ASSERT_TRUE(run) << run.error();
    }
  }
  // Runs even when SetUp failed, so the context reference is released on that path too.
  void TearDown() override { g_clear_object(&context_); }

  // Evaluates a snippet and parses its completion value. An exception or unreadable JSON is
  // recorded as a test failure and gives null; `undefined` also gives null but is no failure,
  // because many snippets only act and return nothing. EXPECT is used since ASSERT needs a
  // function returning void. A top-level `const` stays in the context between calls, so declaring
  // the same name in a second snippet would be an error.
  web::Json eval(std::string_view code) {
    auto result = evaluate_json(context_, code);
    EXPECT_TRUE(result) << code << ": " << (result ? "" : result.error());
    if (!result || *result == "undefined") return nullptr;
    auto json = web::parse_json(*result);
    EXPECT_TRUE(json) << *result;
    return json ? *json : web::Json(nullptr);
  }

  JSCContext* context_ = jsc_context_new();  // transfer full; released in TearDown
};

// The helper `d` gives [writable, enumerable, configurable], or null for a missing property.
// `fixed` collects the members that are not all false, so an empty list means that each one exists
// and is locked. `keys` shows only `plugins` because the rest are not enumerable.
TEST_F(PageBehaviourTest, GlobalsAndMembersAreDefinedAsFixedProperties) {
  const web::Json shape = eval(R"((() => {
    const d = (o, n) => { const p = Object.getOwnPropertyDescriptor(o, n);
                          return p ? [p.writable, p.enumerable, p.configurable] : null; };
    const b = window["__COVE_INTERNALS__"];
    const members = ["metadata", "__COVE_PATTERN__", "ipc", "postMessage", "convertFileSrc",
                     "transformCallback", "unregisterCallback", "runCallback", "callbacks", "invoke"];
    return {
      marker: [window["__COVE_BRIDGE__"], d(window, "__COVE_BRIDGE__")],
      bridge: d(window, "__COVE_INTERNALS__"),
      plugins: [b.plugins, d(b, "plugins")],
      keys: Object.keys(b),
      fixed: members.filter((n) => JSON.stringify(d(b, n)) !== "[false,false,false]"),
      metadata: b.metadata,
      mode: [b.__COVE_PATTERN__, Object.isFrozen(b.__COVE_PATTERN__)],
      ipc: [typeof b.ipc, Object.isFrozen(b.ipc)],
      callbacks: b.callbacks instanceof Map,
      files: [b.convertFileSrc("a b/c.png"), b.convertFileSrc("x?y", "ipc")],
    };
  })())");
  EXPECT_EQ(shape, *web::parse_json(R"({
    "marker": [true, [false, false, false]],
    "bridge": [false, false, false],
    "plugins": [{}, [true, true, true]],
    "keys": ["plugins"],
    "fixed": [],
    "metadata": {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}},
    "mode": [{"pattern": "brownfield"}, true],
    "ipc": ["function", true],
    "callbacks": true,
    "files": ["asset://localhost/a%20b%2Fc.png", "ipc://localhost/x%3Fy"]
  })"));
}

// The first id is 100 and runs once; its second run finds nothing and gives the first warning. Id
// 101 runs twice, is unregistered, and its third run gives the second warning. Running an unknown
// id warns rather than throws, and no entry is left in the map.
TEST_F(PageBehaviourTest, CallbacksRunOnceAndUnknownIdsWarn) {
  const web::Json result = eval(R"((() => {
    const b = window["__COVE_INTERNALS__"];
    const seen = [];
    const once = b.transformCallback((v) => seen.push(["once", v]), true);
    const kept = b.transformCallback((v) => seen.push(["kept", v]));
    b.runCallback(once, 1);
    b.runCallback(once, 2);
    b.runCallback(kept, 3);
    b.runCallback(kept, 4);
    b.unregisterCallback(kept);
    b.runCallback(kept, 5);
    return { ids: [once, kept], seen, warnings: log.warn.length, left: b.callbacks.size };
  })())");
  EXPECT_EQ(result, *web::parse_json(R"({"ids": [100, 101],
    "seen": [["once", 1], ["kept", 3], ["kept", 4]], "warnings": 2, "left": 0})"));
}

// Four calls take the four queued responses in order. Each call draws two ids, one for success and
// one for error, so the pairs run from 100/101 to 106/107.
TEST_F(PageBehaviourTest, RequestTransportSendsHeadersAndReadsAnswersByContentType) {
  eval(R"(
    responses.push({ headers: { "Cove-Response": "ok", "Content-Type": "application/json" }, body: "{\"id\":7}" });
    responses.push({ headers: { "Cove-Response": "error", "Content-Type": "application/json" }, body: "\"refused\"" });
    responses.push({ headers: { "Content-Type": "text/plain" }, body: "missing Origin header" });
    responses.push({ headers: { "Cove-Response": "ok", "Content-Type": "application/octet-stream" }, bytes: [1, 2] });
    const b = window["__COVE_INTERNALS__"];
    track(b.invoke("plugin:event|listen", { m: new Map([["k", new Uint8Array([1, 2])]]) },
                   { headers: { "X-Extra": "1", "Cove-Callback": "forged" } }));
    track(b.invoke("plugin:window|minimize"));
    track(b.invoke("a/b", [9, 250]));
    track(b.invoke("bytes"));
  )");
  // The third response has no Cove-Response header, and its text still rejects the call. The
  // octet-stream answer resolves to an ArrayBuffer, which `track` turns into a plain array so that
  // it can be compared as JSON.
  EXPECT_EQ(eval("settled"), *web::parse_json(R"([["resolved", {"id": 7}], ["rejected", "refused"],
    ["rejected", "missing Origin header"], ["resolved", [1, 2]]])"));
  const std::string key_header = std::string("\"cove-invoke-key\": \"") + kKey + "\"";
  // The page's forged Cove-Callback is replaced by the real id 100, while its X-Extra header is
  // kept. A call without arguments sends `{}`; an array of numbers goes out as raw bytes with the
  // octet-stream type.
  EXPECT_EQ(eval("log.fetched"), *web::parse_json(R"([
    {"url": "ipc://localhost/plugin%3Aevent%7Clisten", "method": "POST", "body": "{\"m\":{\"k\":[1,2]}}",
     "headers": {"x-extra": "1", "cove-callback": "100", "content-type": "application/json",
                 "cove-error": "101", )" + key_header + R"(}},
    {"url": "ipc://localhost/plugin%3Awindow%7Cminimize", "method": "POST", "body": "{}",
     "headers": {"content-type": "application/json", "cove-callback": "102", "cove-error": "103",
                 )" + key_header + R"(}},
    {"url": "ipc://localhost/a%2Fb", "method": "POST", "body": [9, 250],
     "headers": {"content-type": "application/octet-stream", "cove-callback": "104",
                 "cove-error": "105", )" + key_header + R"(}},
    {"url": "ipc://localhost/bytes", "method": "POST", "body": "{}",
     "headers": {"content-type": "application/json", "cove-callback": "106", "cove-error": "107",
                 )" + key_header + R"(}}
  ])"));
  // Error answers, even the one without a Cove-Response header, are still answers: they must not
  // trigger the fallback to host messages.
  EXPECT_EQ(eval("[log.warn.length, log.posted.length]"), *web::parse_json("[0, 0]"));
}

TEST_F(PageBehaviourTest, FailedRequestSwitchesToHostMessagesForGood) {
  eval(R"(
    const b = window["__COVE_INTERNALS__"];
    track(b.invoke("first", { a: 1 }, { headers: new Headers({ "X-A": "1" }) }));
  )");
  // Has to be a separate evaluation: the rejection of the first fetch is handled only after the
  // first snippet ends, and a call made before that would try fetch as well.
  eval(R"(track(window["__COVE_INTERNALS__"].invoke("second", new ArrayBuffer(2)));)");
  // Only the first call tried the request transport; both went out as host messages.
  EXPECT_EQ(eval("[log.fetched.length, log.warn.length]"), *web::parse_json("[1, 1]"));
  // The first call keeps its ids 100 and 101 when it is sent again as a host message, so a later
  // answer still finds its callbacks. The ArrayBuffer of two bytes is written as `[0, 0]`.
  web::Json expected = *web::parse_json(R"([
    {"cmd": "first", "callback": 100, "error": 101, "payload": {"a": 1},
     "options": {"headers": {"x-a": "1"}, "customProtocolIpcBlocked": true}},
    {"cmd": "second", "callback": 102, "error": 103, "payload": [0, 0],
     "options": {"customProtocolIpcBlocked": true}}
  ])");
  for (auto& message : expected) message["__COVE_INVOKE_KEY__"] = kKey;
  EXPECT_EQ(eval("log.posted"), expected);
  // The answer arrives as an evaluated runCallback.
  eval(R"(window["__COVE_INTERNALS__"].runCallback(100, "done"))");
  // Two calls registered four callbacks. Running 100 also drops its partner 101, which leaves 102
  // and 103 of the unanswered call.
  EXPECT_EQ(eval("[settled, window.__COVE_INTERNALS__.callbacks.size]"),
            *web::parse_json(R"([[["resolved", "done"]], 2])"));
}

// A host message is the text JSON.stringify gives for the whole message with the transport's
// replacer, whatever the page passes: byte for byte, members left out alike, a value's toJSON
// seeing its member's name, getters read once.
TEST_F(PageBehaviourTest, HostMessageTextIsTheWholeMessageStringifiedWithTheReplacer) {
  // No fetch answer: the page moves to host messages.
  eval(R"(track(window["__COVE_INTERNALS__"].invoke("fall back", {}));)");
  // Posts each message straight through `postMessage` and compares the text with a reference
  // stringify that uses its own copy of the replacer. `reads` is noted before the reference runs,
  // since that reads the getter again. The options go through Object.assign, so missing options
  // become `{}` and the string "xy" becomes `{"0":"x","1":"y"}`, each with
  // customProtocolIpcBlocked added. The order of members in the reference is part of what is
  // checked.
  std::string code = R"((() => {
    const b = window["__COVE_INTERNALS__"];
    const toIpc = "__COVE_TO_IPC__";
    function replacer(key, value) {
      if (value instanceof Map) return Object.fromEntries(value);
      if (value instanceof Uint8Array) return Array.from(value);
      if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
      if (value !== null && typeof value === "object" && typeof value[toIpc] === "function") {
        return value[toIpc]();
      }
      return value;
    }
    let reads = 0;
    const messages = [
      { cmd: "a", callback: 1, error: 2, payload: { n: 1, m: new Map([["k", new Uint8Array([1, 2])]]) } },
      { cmd: "b", callback: 3, error: 4, payload: { toJSON(key) { return "key " + key; } } },
      { cmd: "c", callback: 5, error: 6, payload: [NaN, -0, undefined, () => 1, new Date(0), null] },
      { cmd: "d", callback: 7, error: 8 },
      { cmd: undefined, callback: "x", error: null, payload: new ArrayBuffer(2) },
      { cmd: 9, callback: 10, error: 11, payload: { [toIpc]() { return ["ipc"]; } },
        options: { headers: new Headers({ "X-A": "1" }), extra: [1, new ArrayBuffer(1)] } },
      { cmd: "e", callback: 12, error: 13, payload: { get once() { reads += 1; return "v"; } },
        options: { headers: { "X-B": "2" } } },
      { cmd: new Map([["c", 1]]), callback: 14, error: 15, payload: "text", options: "xy" },
      // Strings that need escapes, lone and paired surrogates, numbers that JSON writes as null
      // or in exponent form, and booleans, in the members written without the stringifier.
      { cmd: 'q"\\\n\u2028\ud800 \ud83d\ude00 \u00e9\u001f\u007f', callback: NaN, error: -0,
        payload: Infinity },
      { cmd: "\udc00", callback: 1e21, error: true, payload: false, options: { s: "\ud800" } },
      { cmd: "", callback: 0.1, error: -Infinity, payload: "\t" },
    ];
    const mismatches = [];
    const readsWhilePosting = [];
    for (const message of messages) {
      const before = log.texts.length;
      reads = 0;
      b.postMessage(message);
      readsWhilePosting.push(reads);
      const options = Object.assign({}, message.options);
      if (options.headers instanceof Headers) {
        options.headers = Object.fromEntries(options.headers.entries());
      }
      options.customProtocolIpcBlocked = true;
      const expected = JSON.stringify({ cmd: message.cmd, callback: message.callback,
                                        error: message.error, options, payload: message.payload,
                                        __COVE_INVOKE_KEY__: @KEY@ }, replacer);
      if (log.texts.length !== before + 1 || log.texts[before] !== expected) {
        mismatches.push([log.texts.slice(before), expected]);
      }
    }
    return { mismatches, readsWhilePosting };
  })())";
  // The literal brings its own quotes, so `@KEY@` stands bare in the script. The 5 is the length
  // of that marker.
  code.replace(code.find("@KEY@"), 5, web::json_string_literal(kKey));
  // Only the seventh of the eleven messages has a getter, and it must be read exactly once.
  EXPECT_EQ(eval(code), *web::parse_json(R"({"mismatches": [],
    "readsWhilePosting": [0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0]})"));
}

// Where the web view's `ipc` takes a reply handler, the bridge sets it (once, before the page
// could) and each reply "[id, value]" runs that id with the value, for the bridge's own messages
// and for ones the page posted by hand alike; other answers still come as evaluated scripts.
TEST_F(PageBehaviourTest, RepliesToHostMessagesAnswerTheirCalls) {
  // Replaces `ipc` after the scripts have loaded, so the bridge must look for setReplyHandler
  // later than load time. With no response queued, the calls fall back to host messages and take
  // the ids 100/101, 102/103 and 104/105.
  eval(R"(
    var handlers = [];
    window.ipc = Object.freeze({
      postMessage: (t) => log.posted.push(JSON.parse(t)),
      setReplyHandler: (f) => handlers.push(f),
    });
    const b = window["__COVE_INTERNALS__"];
    track(b.invoke("first"));
    track(b.invoke("second"));
    track(b.invoke("third"));
  )");
  // An ASSERT, because the next snippet calls `handlers[0]`. One handler for three messages shows
  // that it is not set again for each post.
  ASSERT_EQ(eval("[log.posted.map((m) => m.cmd), handlers.length]"),
            *web::parse_json(R"([["first", "second", "third"], 1])"));
  // Id 101 is the error side of "first" and rejects it; 104 is the success side of "third" and
  // resolves it. "second" gets no reply here, so its pair 102/103 is what remains in the map.
  eval(R"(
    handlers[0]("[101,\"refused\"]");
    handlers[0]("[104,{\"a\":[1,2]}]");
    const byHand = window.__COVE_INTERNALS__.transformCallback((v) => settled.push(["by hand", v]), true);
    handlers[0]("[" + byHand + ",7]");
  )");
  EXPECT_EQ(eval("[settled, window.__COVE_INTERNALS__.callbacks.size]"),
            // The hand-made callback runs at once; the promises settle after it.
            *web::parse_json(R"([[["by hand", 7], ["rejected", "refused"],
                                  ["resolved", {"a": [1, 2]}]], 2])"));
  // The call without a reply still takes its evaluated answer.
  eval(R"(window["__COVE_INTERNALS__"].runCallback(102, null))");
  // The null answer settles "second" as the fourth entry, and with its pair gone the map is empty.
  EXPECT_EQ(eval("[settled.length, window.__COVE_INTERNALS__.callbacks.size]"),
            *web::parse_json("[4, 0]"));
}

// Without `ipc` a tick must send nothing. The calls themselves go out through fetch; the presence
// of `ipc` only decides when sending may start.
TEST_F(PageBehaviourTest, CallsBeforeIpcExistsAreQueuedAndSentInOrder) {
  eval(R"(
    delete window.ipc;
    const b = window["__COVE_INTERNALS__"];
    b.invoke("one"); b.invoke("two");
    tick();
  )");
  // Two waiting calls share one timer with an interval of 50 ms.
  EXPECT_EQ(eval("[log.fetched.length, timers.length, timers[0].ms]"),
            *web::parse_json("[0, 1, 50]"));
  // `ipc` exists again when "three" is called, but sending it at once would overtake "one" and
  // "two".
  eval(R"(
    window.ipc = Object.freeze({ postMessage: (t) => log.posted.push(JSON.parse(t)) });
    window["__COVE_INTERNALS__"].invoke("three");  // waits behind the queued ones
    tick();
    tick();
  )");
  EXPECT_EQ(eval("[log.fetched.map((f) => f.url), timers[0]]"),
            *web::parse_json(R"([["ipc://localhost/one", "ipc://localhost/two",
                                  "ipc://localhost/three"], null])"));
}

// Uses its own context because the fixture would already have run the prelude. Only `window` is
// defined, so the prelude must load without the rest of the platform.
TEST(PageScriptsPreludeTest, KeepsAnExistingBridgeObject) {
  g_autoptr(JSCContext) context = jsc_context_new();  // transfer full
  auto scripts = render_page_scripts(values());
  ASSERT_TRUE(scripts);
  ASSERT_TRUE(evaluate_json(context, R"(var window = globalThis;
    window["__COVE_INTERNALS__"] = { plugins: { kept: 1 }, own: true };)"));
  // Script 0 is the prelude, run alone over an object that the page already had.
  ASSERT_TRUE(evaluate_json(context, (*scripts)[0]));
  auto bridge = evaluate_json(context, R"([window["__COVE_INTERNALS__"], window["__COVE_BRIDGE__"]])");
  ASSERT_TRUE(bridge);
  // Both existing members keep their values. Fixed members added to the object would not appear in
  // this JSON, as they are not enumerable.
  EXPECT_EQ(*web::parse_json(*bridge), *web::parse_json(R"([{"plugins": {"kept": 1}, "own": true}, true])"));
}

}  // namespace
}  // namespace vc::services::bridge
