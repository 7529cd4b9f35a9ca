// Command bridge round trips, page -> native -> page, for both transports of the shell's bridge,
// side by side with the bare engine's floor measured in the same run and the same web view, and
// the throughput of event delivery from the shell to one page subscriber against the bare
// engine's script evaluation. The page times the calls and deliveries with performance.now()
// (bench/bridge/bridge_bench.js) and posts its figures back; this program prints calls and events
// per second, the floors, and the ratios. Prints figures only; the time figures are never checked.
// The exit status is 1 when a call got a wrong answer or the run did not finish, since the figures
// are worthless then.
//
//   xvfb-run -a build/bin/bridge_bench [--calls N] [--rounds N] [--in-flight N] [--events N]
//                                      [--warm-up N] [--script-answers]
//                                      [--transport request|message]
//                                      [--only bridge|floor-scheme|floor-protocol|floor-message|
//                                              floor-relay]
//
// The program is the shell itself: vc::app::run_shell with its facilities, invoke key, bridge,
// dispatch and main window (label "main", marker script, policies), on a backend that wraps the
// GTK one. The wrapper
// - shows the main window a page of its own instead of loading the app URL: the page is loaded
//   from memory with the app URL as its address, so the bridge sees the app's origin and no
//   network is needed;
// - adds the floors to that window's engine objects, as bare WebKitGTK code: a handler of the
//   custom scheme "floor" that answers at once (registered secure and CORS-enabled like "ipc", so
//   the https page may fetch it), which also answers the protocol floor (the bridge's own request
//   for the same call, answered with the bridge's answer headers: what the request transport's
//   protocol costs in the engine), and a page-world script-message handler that answers with one
//   webkit_web_view_evaluate_javascript call; and the relay floor: a script in an isolated world
//   of its own that posts the page's message with the document's address to a handler that
//   replies at once (the least a bridge that knows its true sender pays);
// - keeps the window-event callback that the layer composed for the main window, so that it can
//   raise resize events through the shell's event facility as the window would, and raises a burst
//   of them (or of bare script evaluations, the floor) when the page asks through the
//   script-message handler above;
// - counts the requests and host messages that reach the bridge, so the output shows which
//   transport carried the calls, and times the bridge's handlers on the UI thread.
//
// Two pages run one after the other. The first times the request transport and the custom-scheme
// floor. The second carries the content-security rule "connect-src 'self'", which blocks every
// custom scheme: its first call's fetch fails and the bridge moves the page to the message
// transport, whose figures are timed against the script-message floor.
//
// Each bridge call is "plugin:event|unlisten" of an id that no listener has: a full round trip
// through the transport's parsing, the invoke-key check, the origin decision, the permission
// lookup and the argument reading, the command, run at dispatch on the UI thread (it answers at
// once, so it takes no hop to the worker pool), and the answer, null, on its way back. The command
// itself does next to nothing (one lookup under a lock), so the figure is the bridge's own cost.
//
// Event delivery: after its round trips, the first page subscribes to the main window's resize
// event with "plugin:event|listen" and asks for bursts of `events` resize events; the program
// calls the window-event callback on the UI thread that many times, in a few batches with the
// event loop running between them, and the event facility evaluates its delivery script in the
// page for each. The floor is the same number of webkit_web_view_evaluate_javascript calls of a
// one-line function call, in the same batches. The page times the first delivery to the last.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bridge_bench_page.h"
#include "src/context/product_hosts.h"
#include "src/main/startup.h"
#include "src/shell/backend.h"
#include "src/shell/bridge_names.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/os_services.h"
#include "src/shell/page_template.h"

namespace vc::bench {
namespace {

using shell::gtk::GObjectRef;
using shell::gtk::SignalConnection;
using shell::gtk::SourceId;
using shell::gtk::WeakObjectRef;

constexpr std::string_view kCommand = "plugin:event|unlisten";
// An id above any the run hands out, so the call never removes a listener.
constexpr std::string_view kCommandArgs = R"({"event":"bench","eventId":4000000000})";
constexpr std::string_view kFloorScheme = "floor";
// The protocol floor's requests go to this path of the floor scheme.
constexpr std::string_view kProtocolFloorPath = "/protocol/";
// Names private to this program; the page receives them as template values.
#define VC_FLOOR_HANDLER "benchFloor"
#define VC_REPORT_HANDLER "benchReport"
#define VC_SINK_HANDLER "benchSink"
// The relay floor: a script in a world of its own, as the bridge's relay, posting the page's
// message with the document's address to a handler that replies at once with what it got.
#define VC_RELAY_FLOOR_HANDLER "benchRelayFloor"
#define VC_RELAY_FLOOR_WORLD "bench-relay-floor"
#define VC_RELAY_FLOOR_CALL "bench-relay-floor-call"
#define VC_RELAY_FLOOR_REPLY "bench-relay-floor-reply"
constexpr const char* kRelayFloorScript =
    "(function () {"
    "  const handler = window.webkit.messageHandlers." VC_RELAY_FLOOR_HANDLER ";"
    "  function deliver(reply) {"
    "    document.dispatchEvent(new CustomEvent('" VC_RELAY_FLOOR_REPLY "', { detail: reply }));"
    "  }"
    "  document.addEventListener('" VC_RELAY_FLOOR_CALL "', function (event) {"
    "    event.stopImmediatePropagation();"
    "    handler.postMessage(location.href + '\\n' + event.detail).then(deliver, function () {});"
    "  }, true);"
    "})();";
constexpr const char* kFloorAnswerFunction = "__benchFloorAnswer";
constexpr const char* kEventFloorFunction = "__benchEventFloor";
// What the page's relay stage posts through `ipc`: the bench keeps it from the bridge.
constexpr std::string_view kRelayStageText = "bench: relay stage";
// A burst of events is raised in this many batches, each from its own idle callback, so the event
// loop runs (and the engine takes the evaluations queued so far) between them.
constexpr int kBurstBatches = 4;
// How long a page may take: a minute for loading and warming up, plus 10 ms per timed call, about
// ten times what a call takes on a loaded machine.
constexpr guint kPageStartSeconds = 60;
constexpr double kSecondsPerCall = 0.010;

// The two pages, in the order they run.
enum class Page { kRequestTransport, kMessageTransport };

std::string_view page_name(Page page) {
  return page == Page::kRequestTransport ? "request" : "message";
}

struct Options {
  int calls = 2000;
  int rounds = 3;
  int in_flight = 16;
  int events = 2000;
  // --warm-up N: calls of each kind and mode before the timed rounds (200, or --calls if
  // fewer), so the script engine's optimizing compilers can finish before the rounds.
  std::optional<int> warm_up;
  // Answer host messages with evaluated scripts instead of message replies.
  bool script_answers = false;
  // --transport request|message runs that page alone (for a profile of one transport).
  std::vector<Page> pages = {Page::kRequestTransport, Page::kMessageTransport};
  // --only KIND times that kind of call alone ("bridge", "floor-scheme", "floor-protocol",
  // "floor-message", "floor-relay"), so a profile of the run shows that kind alone.
  std::string only_kind;
};

std::optional<int> positive_number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    if (flag == "--script-answers") {
      options.script_answers = true;
      continue;
    }
    if (flag == "--only" && i + 1 < argc) {
      options.only_kind = argv[++i];
      if (options.only_kind != "bridge" && !options.only_kind.starts_with("floor-")) {
        return std::nullopt;
      }
      continue;
    }
    if (flag == "--transport" && i + 1 < argc) {
      const std::string_view name = argv[++i];
      if (name != "request" && name != "message") return std::nullopt;
      options.pages = {name == "request" ? Page::kRequestTransport : Page::kMessageTransport};
      continue;
    }
    if (flag == "--warm-up" && i + 1 < argc) {
      auto value = positive_number(argv[++i]);
      if (!value) return std::nullopt;
      options.warm_up = *value;
      continue;
    }
    int* target = flag == "--calls"       ? &options.calls
                  : flag == "--rounds"    ? &options.rounds
                  : flag == "--in-flight" ? &options.in_flight
                  : flag == "--events"    ? &options.events
                                          : nullptr;
    if (!target || i + 1 == argc) return std::nullopt;
    auto value = positive_number(argv[++i]);
    if (!value) return std::nullopt;
    *target = *value;
  }
  return options;
}


// What reached the bridge while one page ran, and the time its handlers took on the UI thread:
// from the engine's request or message until the handler returns, dispatch and any command run
// at dispatch included (an answer that comes later, from the worker pool, is not part of it).
struct BridgeTraffic {
  uint64_t scheme_requests = 0;
  uint64_t host_messages = 0;
  std::chrono::nanoseconds handler_time{0};
  // From the engine's request or message to the answer handed back to the transport (the
  // scheme responder or the message reply), the command (and a worker pool hop, if any) included.
  std::chrono::nanoseconds answer_time{0};
  uint64_t answers = 0;
};

// The answer side of BridgeTraffic, added to on whichever thread answers.
struct AnswerClock {
  std::atomic<int64_t> nanoseconds{0};
  std::atomic<uint64_t> answers{0};

  void reset() {
    nanoseconds = 0;
    answers = 0;
  }
  void add(std::chrono::steady_clock::time_point since) {
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - since)
                       .count();
    ++answers;
  }
};

// Processor time (user and system) of the bench's process tree, by the kind of process and thread:
// this process (the UI process) and the engine's web processes, each split into the main thread
// and the rest (the engine's IPC threads, the JIT, the collector), the network process, and the
// rest (the sandbox's helpers, the bus proxy).
enum class Share { kUiMain, kUiOther, kWebMain, kWebOther, kNetwork, kOther, kCount };
constexpr const char* kShareNames[] = {"UI main thread", "UI other threads", "web main thread",
                                       "web other threads", "network process", "other"};

struct ProcessorTime {
  std::array<double, static_cast<size_t>(Share::kCount)> milliseconds{};

  double& operator[](Share share) { return milliseconds[static_cast<size_t>(share)]; }
  ProcessorTime& operator+=(const ProcessorTime& more) {
    for (size_t i = 0; i < milliseconds.size(); ++i) milliseconds[i] += more.milliseconds[i];
    return *this;
  }
  ProcessorTime operator-(const ProcessorTime& earlier) const {
    ProcessorTime difference = *this;
    for (size_t i = 0; i < milliseconds.size(); ++i) {
      difference.milliseconds[i] -= earlier.milliseconds[i];
    }
    return difference;
  }
};

// One /proc stat file: "pid (name) state ppid ... utime stime ...", the name may hold spaces and
// parentheses.
struct StatLine {
  pid_t parent = 0;
  std::string name;
  double milliseconds = 0;
};

std::optional<StatLine> read_stat(const std::filesystem::path& path) {
  static const double kTicksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  // After the name: state (0), ppid (1), ..., utime (11), stime (12).
  if (fields.size() < 13) return std::nullopt;
  return StatLine{static_cast<pid_t>(std::stol(fields[1])), line.substr(open + 1, close - open - 1),
                  1000.0 * static_cast<double>(std::stoull(fields[11]) + std::stoull(fields[12])) /
                      kTicksPerSecond};
}

// Reads /proc: every process whose parent chain leads to this one, by its command name, and for
// the UI and web processes their threads.
ProcessorTime read_processor_time() {
  std::map<pid_t, StatLine> processes;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    auto pid = positive_number(item.path().filename().string());
    if (!pid) continue;
    if (auto stat = read_stat(item.path() / "stat")) processes[*pid] = std::move(*stat);
  }
  const pid_t self = getpid();
  ProcessorTime time;
  for (const auto& [pid, entry] : processes) {
    pid_t ancestor = pid;
    // A parent chain is short; the bound only guards against a chain read mid-change.
    for (int step = 0; step < 64 && ancestor > 1 && ancestor != self; ++step) {
      auto found = processes.find(ancestor);
      ancestor = found == processes.end() ? 0 : found->second.parent;
    }
    if (ancestor != self) continue;
    const bool ui = pid == self;
    const bool web = entry.name.starts_with("WebKitWebProces");
    if (!ui && !web) {
      time[entry.name.starts_with("WebKitNetworkPr") ? Share::kNetwork : Share::kOther] +=
          entry.milliseconds;
      continue;
    }
    // The main thread's own stat; the rest of the process is its other threads.
    const auto main_thread =
        read_stat(std::filesystem::path("/proc") / std::to_string(pid) / "task" /
                  std::to_string(pid) / "stat");
    const double main_ms = main_thread ? main_thread->milliseconds : entry.milliseconds;
    time[ui ? Share::kUiMain : Share::kWebMain] += main_ms;
    time[ui ? Share::kUiOther : Share::kWebOther] += entry.milliseconds - main_ms;
  }
  return time;
}

// The processor time that the timed calls of one kind and mode took, over all rounds.
struct CaseTime {
  ProcessorTime time;
  double calls = 0;
};

// What one page reported, with the bridge's traffic while it ran.
struct PageReport {
  Page page;
  nlohmann::json results;
  BridgeTraffic traffic;
  // By "kind/mode".
  std::map<std::string, CaseTime> processor;
};

// Everything the run produces; filled on the UI thread, read after the event loop has ended.
struct BenchRun {
  Options options;
  std::string app_url;
  std::string floor_address;
  // The main window's window-event callback, as the layer composed it.
  std::function<void(const shell::WindowEvent&)> raise_window_event;
  // Since the current page started loading.
  BridgeTraffic traffic;
  std::map<std::string, CaseTime> processor;
  // Read at the page's mark of the case that runs now.
  ProcessorTime case_start;
  AnswerClock answer_clock;
  std::vector<PageReport> reports;
  std::optional<std::string> failure;
};

std::string page_html(const BenchRun& run, Page page) {
  const int warm_up_calls = run.options.warm_up.value_or(std::min(run.options.calls, 200));
  auto script = shell::render_script(
      kBridgeBenchJs, {
                          {"bridge_object", shell::bridge_names().bridge_object},
                          {"page", std::string(page_name(page))},
                          {"command", std::string(kCommand)},
                          {"command_args", std::string(kCommandArgs)},
                          {"floor_address", run.floor_address + "/ping"},
                          {"protocol_floor_address",
                           run.floor_address + std::string(kProtocolFloorPath)},
                          {"callback_header", shell::bridge_names().callback_header},
                          {"error_header", shell::bridge_names().error_header},
                          {"invoke_key_header", shell::bridge_names().invoke_key_header},
                          {"response_header", shell::bridge_names().response_header},
                          {"floor_handler", VC_FLOOR_HANDLER},
                          {"report_handler", VC_REPORT_HANDLER},
                          {"floor_answer_function", kFloorAnswerFunction},
                          {"calls", std::to_string(run.options.calls)},
                          {"in_flight", std::to_string(run.options.in_flight)},
                          {"rounds", std::to_string(run.options.rounds)},
                          {"warm_up_calls", std::to_string(warm_up_calls)},
                          {"resize_event", shell::bridge_names().window_event_prefix + "resize"},
                          {"events", std::to_string(run.options.events)},
                          {"event_floor_function", kEventFloorFunction},
                          {"sink_handler", VC_SINK_HANDLER},
                          {"relay_stage_text", std::string(kRelayStageText)},
                          {"relay_floor_call", VC_RELAY_FLOOR_CALL},
                          {"relay_floor_reply", VC_RELAY_FLOOR_REPLY},
                          {"only_kind", run.options.only_kind},
                      });
  if (!script) shell::fatal(shell::template_error_text(script.error()));
  // Blocks fetches to every custom scheme, "ipc" among them, and nothing else the page does.
  const char* csp =
      page == Page::kMessageTransport
          ? "<meta http-equiv=\"Content-Security-Policy\" content=\"connect-src 'self'\">"
          : "";
  return std::string("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">") + csp +
         "<title>Bridge round trips</title></head><body><p>Timing bridge round trips (" +
         std::string(page_name(page)) + " transport)</p><script>" + *script +
         "</script></body></html>";
}

// The member name of object when it is a string, else "".
std::string text_member(const nlohmann::json& object, const char* name) {
  auto member = object.find(name);
  return member != object.end() && member->is_string() ? member->get<std::string>() : "";
}

// The floor of the request transport: answers every request at once with a JSON body the page
// can read, and does nothing else (the shell's handler also reads the headers and the body). A
// request to the protocol floor's path gets the headers that the bridge's answers carry as well.
void on_floor_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  static constexpr char kBody[] = "\"pong\"";
  constexpr gssize kBodySize = sizeof kBody - 1;
  // (transfer full); static data, nothing to free.
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_data(kBody, kBodySize, nullptr);
  // (transfer full)
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, kBodySize);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  // (transfer full) into set_http_headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  // (transfer none)
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path && std::string_view(path).starts_with(kProtocolFloorPath)) {
    const std::string& kind_header = shell::bridge_names().response_header;
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", kind_header.c_str());
    soup_message_headers_append(headers, kind_header.c_str(), "ok");
    soup_message_headers_append(headers, "Content-Type", "application/json");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Drives the pages in the main window's web view: adds the floors, loads each page, collects its
// report and closes the window after the last one (which ends the shell's event loop).
class BenchDriver {
 public:
  BenchDriver(WebKitWebView* view, BenchRun& run);
  ~BenchDriver();
  BenchDriver(const BenchDriver&) = delete;
  BenchDriver& operator=(const BenchDriver&) = delete;

  // Engine-facing entry points for the trampolines; UI thread only.
  void floor_message(JSCValue* message);
  void report(JSCValue* text);
  void close_window();
  void time_out();
  // Raises the next batch of the burst; false once the burst is all raised.
  bool raise_batch();

 private:
  // A burst of events the page asked for: `count` events carrying `tag`, raised through the shell
  // or (the floor) as bare script evaluations.
  struct Burst {
    bool through_shell = true;
    int count = 0;
    int raised = 0;
    uint32_t tag = 0;
  };

  void start_burst(const std::string& request);
  void load(Page page);
  void fail(std::string reason);
  void finish();

  BenchRun& run_;
  WeakObjectRef view_;
  GObjectRef<WebKitUserContentManager> content_;
  size_t next_page_ = 0;
  guint timeout_seconds_ = 0;
  bool finished_ = false;
  SignalConnection floor_message_;
  SignalConnection report_;
  SignalConnection relay_floor_message_;
  // A boxed type with references of its own, not a GObject.
  std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> relay_floor_script_{
      nullptr, webkit_user_script_unref};
  SourceId timeout_;
  SourceId close_;
  Burst burst_;
  SourceId burst_batch_;
};

void on_floor_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                      gpointer driver) noexcept {
  // (transfer none), owned by the result.
  static_cast<BenchDriver*>(driver)->floor_message(webkit_javascript_result_get_js_value(result));
}

// The relay floor's handler: replies at once with the message itself.
gboolean on_relay_floor_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer) noexcept {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result,
               gpointer driver) noexcept {
  // (transfer none), owned by the result.
  static_cast<BenchDriver*>(driver)->report(webkit_javascript_result_get_js_value(result));
}

gboolean on_close(gpointer driver) noexcept {
  static_cast<BenchDriver*>(driver)->close_window();
  return G_SOURCE_REMOVE;
}

gboolean on_burst_batch(gpointer driver) noexcept {
  return static_cast<BenchDriver*>(driver)->raise_batch() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean on_timeout(gpointer driver) noexcept {
  static_cast<BenchDriver*>(driver)->time_out();
  return G_SOURCE_REMOVE;
}

BenchDriver::BenchDriver(WebKitWebView* view, BenchRun& run)
    : run_(run),
      view_(view),
      // (transfer none), owned by the view.
      content_(GObjectRef<WebKitUserContentManager>::retain(
          webkit_web_view_get_user_content_manager(view))) {
  // (transfer none), the view's context: the one the shell registered "ipc" with.
  WebKitWebContext* context = webkit_web_view_get_context(view);
  webkit_web_context_register_uri_scheme(context, kFloorScheme.data(), on_floor_request, nullptr,
                                         nullptr);
  // (transfer none), owned by the context.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kFloorScheme.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kFloorScheme.data());
  // Connected before the handlers are registered, so no message arrives unheard.
  floor_message_ = SignalConnection(content_.get(), "script-message-received::" VC_FLOOR_HANDLER,
                                    G_CALLBACK(on_floor_message), this);
  report_ = SignalConnection(content_.get(), "script-message-received::" VC_REPORT_HANDLER,
                             G_CALLBACK(on_report), this);
  webkit_user_content_manager_register_script_message_handler(content_.get(), VC_FLOOR_HANDLER);
  webkit_user_content_manager_register_script_message_handler(content_.get(), VC_REPORT_HANDLER);
  // Takes messages and does nothing with them: the page's cost of posting one.
  webkit_user_content_manager_register_script_message_handler(content_.get(), VC_SINK_HANDLER);
  relay_floor_message_ = SignalConnection(
      content_.get(), "script-message-with-reply-received::" VC_RELAY_FLOOR_HANDLER,
      G_CALLBACK(on_relay_floor_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_.get(), VC_RELAY_FLOOR_HANDLER, VC_RELAY_FLOOR_WORLD);
  relay_floor_script_.reset(webkit_user_script_new_for_world(
      kRelayFloorScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, VC_RELAY_FLOOR_WORLD, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_.get(), relay_floor_script_.get());
  load(run_.options.pages[next_page_++]);
}

BenchDriver::~BenchDriver() {
  floor_message_.disconnect();
  report_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler(content_.get(), VC_FLOOR_HANDLER);
  webkit_user_content_manager_unregister_script_message_handler(content_.get(), VC_REPORT_HANDLER);
  webkit_user_content_manager_unregister_script_message_handler(content_.get(), VC_SINK_HANDLER);
  relay_floor_message_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      content_.get(), VC_RELAY_FLOOR_HANDLER, VC_RELAY_FLOOR_WORLD);
  webkit_user_content_manager_remove_script(content_.get(), relay_floor_script_.get());
}

void BenchDriver::load(Page page) {
  run_.traffic = {};
  run_.processor.clear();
  run_.answer_clock.reset();
  // Each page times four figures (two kinds of call, two modes) of `calls` calls per round, and
  // the first page two figures of `events` events per round, after one unmeasured burst of each.
  // (the message page times a third kind of call, the relay floor.)
  const double timed_calls = (page == Page::kMessageTransport ? 6.0 : 4.0) * run_.options.calls *
                                 run_.options.rounds +
                             (page == Page::kRequestTransport
                                  ? 2.0 * run_.options.events * (run_.options.rounds + 1)
                                  : 0.0);
  timeout_seconds_ = kPageStartSeconds + static_cast<guint>(timed_calls * kSecondsPerCall);
  timeout_ = SourceId(g_timeout_add_seconds(timeout_seconds_, on_timeout, this));
  auto view = view_.lock<WebKitWebView>();
  if (!view) return fail("the main window's web view is gone");
  const std::string html = page_html(run_, page);
  webkit_web_view_load_html(view.get(), html.c_str(), run_.app_url.c_str());
}

// Runs script in the view's page world, with no callback: what the floors measure.
void evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A number is a floor call to answer; a string is a request for a burst of events.
void BenchDriver::floor_message(JSCValue* message) {
  if (jsc_value_is_string(message)) {
    g_autofree char* request = jsc_value_to_string(message);  // (transfer full), UTF-8
    return start_burst(request);
  }
  auto view = view_.lock<WebKitWebView>();
  if (!view || !jsc_value_is_number(message)) return;
  evaluate(view.get(), std::string(kFloorAnswerFunction) + "(" +
                           std::to_string(jsc_value_to_int32(message)) + ")");
}

// request: {"raise": "shell" | "floor", "count": N, "tag": T}.
void BenchDriver::start_burst(const std::string& request) {
  auto record = nlohmann::json::parse(request, nullptr, /*allow_exceptions=*/false);
  const std::string source = text_member(record, "raise");
  if (!record.is_object() || (source != "shell" && source != "floor") ||
      !record.value("count", nlohmann::json()).is_number_unsigned() ||
      !record.value("tag", nlohmann::json()).is_number_unsigned()) {
    return fail("the page asked for events with " + request);
  }
  if (burst_.raised < burst_.count) {
    return fail("the page asked for a burst while one was being raised");
  }
  if (source == "shell" && !run_.raise_window_event) {
    return fail("the layer gave the main window no window-event callback");
  }
  burst_ = {.through_shell = source == "shell",
            .count = record.at("count").get<int>(),
            .raised = 0,
            .tag = record.at("tag").get<uint32_t>()};
  burst_batch_ = SourceId(g_idle_add(on_burst_batch, this));
}

bool BenchDriver::raise_batch() {
  const int batch = (burst_.count + kBurstBatches - 1) / kBurstBatches;
  const int end = std::min(burst_.count, burst_.raised + batch);
  auto view = view_.lock<WebKitWebView>();
  if (burst_.through_shell) {
    // What the window reports when its inner size changes; the height tells the page's handler
    // that the event is the bench's, the width which burst it belongs to.
    const shell::WindowEvent event{.kind = shell::WindowEvent::Kind::kResized,
                                   .size = {.width = burst_.tag, .height = 1}};
    for (; burst_.raised < end; ++burst_.raised) run_.raise_window_event(event);
  } else if (view) {
    const std::string script = std::string(kEventFloorFunction) + "(" +
                               std::to_string(burst_.tag) + ")";
    for (; burst_.raised < end; ++burst_.raised) evaluate(view.get(), script);
  }
  if (burst_.raised < burst_.count && view) return true;
  burst_ = {};
  burst_batch_.release();
  return false;
}

void BenchDriver::report(JSCValue* text) {
  if (finished_ || !jsc_value_is_string(text)) return;
  g_autofree char* json = jsc_value_to_string(text);  // (transfer full), UTF-8
  auto record = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!record.is_object()) return fail("the page reported something that is not a JSON object");
  if (text_member(record, "kind") == "error") {
    return fail("the page reported an error: " + text_member(record, "text"));
  }
  if (text_member(record, "kind") == "mark") {
    const ProcessorTime now = read_processor_time();
    if (text_member(record, "edge") == "start") {
      run_.case_start = now;
      return;
    }
    CaseTime& sum = run_.processor[text_member(record, "call") + "/" + text_member(record, "mode")];
    sum.time += now - run_.case_start;
    sum.calls += record.value("calls", 0.0);
    return;
  }
  const Page page = run_.options.pages[next_page_ - 1];
  if (text_member(record, "kind") != "results" || text_member(record, "page") != page_name(page)) {
    return fail("the page reported " + record.dump());
  }
  BridgeTraffic traffic = run_.traffic;
  traffic.answer_time = std::chrono::nanoseconds(run_.answer_clock.nanoseconds.load());
  traffic.answers = run_.answer_clock.answers.load();
  run_.reports.push_back({page, std::move(record), traffic, std::move(run_.processor)});
  if (next_page_ < run_.options.pages.size()) {
    load(run_.options.pages[next_page_++]);
  } else {
    finish();
  }
}

void BenchDriver::fail(std::string reason) {
  if (!run_.failure) run_.failure = std::move(reason);
  finish();
}

void BenchDriver::time_out() {
  timeout_.release();
  fail("no report from the " + std::string(page_name(run_.options.pages[next_page_ - 1])) +
       " transport page within " + std::to_string(timeout_seconds_) + " s");
}

void BenchDriver::finish() {
  if (finished_) return;
  finished_ = true;
  // Later, from the main loop: the window goes with the view whose signal may be running now.
  close_ = SourceId(g_idle_add(on_close, this));
}

void BenchDriver::close_window() {
  close_.release();
  timeout_.reset();
  burst_batch_.reset();
  auto view = view_.lock<WebKitWebView>();
  // The shell ends its event loop when its last window is destroyed.
  if (view) gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view.get())));
}

#undef VC_FLOOR_HANDLER
#undef VC_REPORT_HANDLER
#undef VC_SINK_HANDLER
#undef VC_RELAY_FLOOR_HANDLER
#undef VC_RELAY_FLOOR_WORLD
#undef VC_RELAY_FLOOR_CALL
#undef VC_RELAY_FLOOR_REPLY

// The web view of the window that the GTK backend has just created: the only top-level window
// whose child is a web view.
// The window's web view, wherever the window's layout (find bar, download bar) nests it.
WebKitWebView* web_view_within(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  // (transfer container): the list is ours, the children are not.
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* item = children; item && !found; item = item->next) {
    found = web_view_within(GTK_WIDGET(item->data));
  }
  g_list_free(children);
  return found;
}

WebKitWebView* find_web_view() {
  // (transfer container): the list is ours, the windows are not.
  GList* windows = gtk_window_list_toplevels();
  WebKitWebView* found = nullptr;
  for (GList* item = windows; item && !found; item = item->next) {
    found = web_view_within(GTK_WIDGET(item->data));
  }
  g_list_free(windows);
  return found;
}

// The platform backend with the bench's changes (see the top of this file); everything else is
// passed on unchanged.
class BenchBackend : public shell::Backend {
 public:
  BenchBackend(std::unique_ptr<shell::Backend> inner, BenchRun& run)
      : inner_(std::move(inner)), run_(run) {}

  shell::OsServices& os() override { return inner_->os(); }
  std::shared_ptr<shell::OsServices> shared_os() override { return inner_->shared_os(); }

  web::Result<void, shell::ShellError> start(const context::Context& context) override {
    return inner_->start(context);
  }

  void register_custom_scheme(std::string scheme, shell::CustomSchemeHandler handler) override {
    inner_->register_custom_scheme(
        std::move(scheme), [&run = run_, handler = std::move(handler)](
                               std::shared_ptr<shell::WebViewHandle> view,
                               shell::SchemeRequest request, shell::SchemeResponder respond) {
          const auto start = std::chrono::steady_clock::now();
          handler(std::move(view), std::move(request),
                  [&run, start, respond = std::move(respond)](shell::SchemeResponse response) {
                    run.answer_clock.add(start);
                    respond(std::move(response));
                  });
          run.traffic.handler_time += std::chrono::steady_clock::now() - start;
          ++run.traffic.scheme_requests;
        });
  }

  std::string custom_scheme_address(std::string_view scheme) const override {
    return inner_->custom_scheme_address(scheme);
  }

  int run(std::function<void()> on_ready) override { return inner_->run(std::move(on_ready)); }

  web::Result<std::shared_ptr<shell::WebViewHandle>, shell::ShellError> create_window(
      shell::WindowOptions options) override {
    run_.app_url = options.url;
    run_.floor_address = inner_->custom_scheme_address(kFloorScheme);
    run_.raise_window_event = options.on_window_event;
    // An empty document first; the driver loads the bench pages under this address.
    options.url = "about:blank";
    if (options.on_host_message) {
      options.on_host_message = [&run = run_, forward = std::move(options.on_host_message)](
                                    std::shared_ptr<shell::WebViewHandle> view, std::string text,
                                    std::string sender, shell::HostReply reply) {
        // The page's relay stage: timed on the page only, never handed to the bridge.
        if (text == kRelayStageText) return;
        const auto start = std::chrono::steady_clock::now();
        // --script-answers: no reply function, so every answer is an evaluated script.
        shell::HostReply timed;
        if (!run.options.script_answers) {
          timed = [&run, start, reply = std::move(reply)](std::string answer) {
            run.answer_clock.add(start);
            reply(std::move(answer));
          };
        }
        forward(std::move(view), std::move(text), std::move(sender), std::move(timed));
        run.traffic.handler_time += std::chrono::steady_clock::now() - start;
        ++run.traffic.host_messages;
      };
    }
    auto handle = inner_->create_window(std::move(options));
    if (!handle) return handle;
    WebKitWebView* view = find_web_view();
    if (!view || driver_) {
      return web::fail(shell::ShellError{shell::ShellErrorKind::kWindowCreationFailed,
                                         "the bench drives exactly one web view"});
    }
    driver_ = std::make_unique<BenchDriver>(view, run_);
    return handle;
  }

 private:
  std::unique_ptr<shell::Backend> inner_;
  BenchRun& run_;
  // After the inner backend: destroyed first, while the engine objects it refers to still exist.
  std::unique_ptr<BenchDriver> driver_;
};

// ---------------------------------------------------------------------------------------------
// Figures

// Calls per second of each round of one kind and mode on one page.
std::vector<double> rates(const nlohmann::json& results, std::string_view kind,
                          std::string_view mode) {
  std::vector<double> per_round;
  for (const auto& sample : results.at("samples")) {
    if (sample.at("kind").get<std::string>() != kind ||
        sample.at("mode").get<std::string>() != mode) {
      continue;
    }
    const double milliseconds = sample.at("milliseconds").get<double>();
    per_round.push_back(sample.at("calls").get<double>() * 1000.0 / std::max(milliseconds, 0.001));
  }
  return per_round;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "1234 (1200-1250)": the median of the rounds and their range.
std::string rate_text(const std::vector<double>& per_round) {
  if (per_round.empty()) return "-";
  const auto [low, high] = std::minmax_element(per_round.begin(), per_round.end());
  char text[64];
  std::snprintf(text, sizeof text, "%6.0f (%.0f-%.0f)", median(per_round), *low, *high);
  return text;
}

unsigned long long count(const nlohmann::json& value) { return value.get<unsigned long long>(); }

// Prints the event delivery figures of the request-transport page; false when it did not subscribe.
bool print_event_figures(const BenchRun& run) {
  const PageReport* report = nullptr;
  for (const PageReport& candidate : run.reports) {
    if (candidate.page == Page::kRequestTransport) report = &candidate;
  }
  if (!report || run.options.events < 2) return true;
  const auto& deliveries = report->results.at("deliveries");
  auto shell_rates = rates(report->results, "events", "delivery");
  auto floor_rates = rates(report->results, "floor-events", "delivery");
  const double floor_median = median(floor_rates);
  std::printf("\nEvent delivery to one page subscriber\n"
              "%d events per burst, raised on the UI thread in %d batches;\n"
              "events/s: first to last delivery in the page, median of %d rounds\n"
              "(lowest-highest)\n\n",
              run.options.events, kBurstBatches, run.options.rounds);
  std::printf("%-24s %-24s %s\n", "shell events/s", "floor events/s", "shell/floor");
  std::printf("%-24s %-24s %.2f\n", rate_text(shell_rates).c_str(), rate_text(floor_rates).c_str(),
              floor_median > 0 ? median(shell_rates) / floor_median : 0.0);
  std::printf("\nshell: the main window's window-event callback with a resize event -> event\n"
              "       facility -> delivery script -> page dispatcher -> a \"%sresize\" listener\n"
              "       of target Window \"main\" (\"plugin:event|listen\")\n"
              "floor: webkit_web_view_evaluate_javascript of a one-line call of a page function\n",
              shell::bridge_names().window_event_prefix.c_str());
  std::printf("deliveries timed (warm-up bursts included): %llu; not the bench's (a real resize\n"
              "of the window, or late): %llu\n",
              count(deliveries.at("timed")), count(deliveries.at("other")));
  if (!deliveries.at("otherSample").is_null()) {
    std::printf("  first of those: %s\n", deliveries.at("otherSample").dump().c_str());
  }
  return deliveries.at("subscribed").get<bool>();
}

// Prints the tables; returns false when a call got a wrong answer.
bool print_figures(const BenchRun& run) {
  const Options& options = run.options;
  std::printf("Command bridge round trips, page -> native -> page\n"
              "%d calls per figure; calls/s: median of %d rounds (lowest-highest)\n"
              "bridge call: \"%s\" %s from %s, answered null\n"
              "(transport + invoke key + permission lookup + argument reading + the command at\n"
              " dispatch + null answer; the command is one lookup of an id that no listener has)\n\n",
              options.calls, options.rounds, std::string(kCommand).c_str(),
              std::string(kCommandArgs).c_str(), run.app_url.c_str());

  const std::string concurrent = std::to_string(options.in_flight) + " in flight";
  std::printf("%-9s %-13s %-24s %-24s %s\n", "transport", "mode", "bridge calls/s",
              "floor calls/s", "bridge/floor");
  for (const PageReport& report : run.reports) {
    const std::string_view floor_kind =
        report.page == Page::kRequestTransport ? "floor-scheme" : "floor-message";
    for (std::string_view mode : {"sequential", "concurrent"}) {
      auto bridge = rates(report.results, "bridge", mode);
      auto floor_rates = rates(report.results, floor_kind, mode);
      const double floor_median = median(floor_rates);
      std::printf("%-9s %-13s %-24s %-24s %.2f\n", std::string(page_name(report.page)).c_str(),
                  mode == "sequential" ? "sequential" : concurrent.c_str(),
                  rate_text(bridge).c_str(), rate_text(floor_rates).c_str(),
                  floor_median > 0 ? median(bridge) / floor_median : 0.0);
    }
  }
  // The least any bridge pays on each transport: on the request transport, the bridge's own
  // request and answer (its path, headers and body) to a bare handler; on the message transport,
  // the trip through an isolated world that a bridge with a true sender makes.
  for (const PageReport& report : run.reports) {
    const bool request = report.page == Page::kRequestTransport;
    const char* legend =
        request ? "against the protocol floor (the bridge's own request: its path, its four\n"
                  "headers and JSON body, to a bare handler answering at once with the bridge's\n"
                  "answer headers, read as the bridge reads them):"
                : "against the relay floor (a page-world event to an isolated world, a message\n"
                  "with the document's address, the engine's reply, an event back):";
    std::printf("\n%s\n", legend);
    for (std::string_view mode : {"sequential", "concurrent"}) {
      auto bridge = rates(report.results, "bridge", mode);
      auto floor_rates = rates(report.results, request ? "floor-protocol" : "floor-relay", mode);
      const double floor_median = median(floor_rates);
      std::printf("%-9s %-13s %-24s %-24s %.2f\n", std::string(page_name(report.page)).c_str(),
                  mode == "sequential" ? "sequential" : concurrent.c_str(),
                  rate_text(bridge).c_str(), rate_text(floor_rates).c_str(),
                  floor_median > 0 ? median(bridge) / floor_median : 0.0);
    }
  }
  std::printf("\nfloors (same web view, same run):\n"
              "  request: bare handler of the custom scheme \"%s\" answering at once, fetch POST\n"
              "  message: bare page-world script-message handler answering with one\n"
              "           webkit_web_view_evaluate_javascript call\n"
              "goal: bridge/floor >= 0.90 on both transports (reported, not checked)\n\n",
              std::string(kFloorScheme).c_str());

  bool all_right = true;
  std::printf("what each page sent and got (warm-up calls included):\n");
  for (const PageReport& report : run.reports) {
    const auto& answers = report.results.at("answers");
    const auto& floor_answers = report.results.at("floorAnswers");
    const auto other = count(answers.at("other"));
    const auto wrong_floor =
        count(floor_answers.at("other")) + count(report.results.at("pendingFloorMessages"));
    all_right = all_right && other == 0 && wrong_floor == 0;
    const BridgeTraffic& traffic = report.traffic;
    const uint64_t received = traffic.scheme_requests + traffic.host_messages;
    const double handler_microseconds =
        received ? std::chrono::duration<double, std::micro>(traffic.handler_time).count() /
                       static_cast<double>(received)
                 : 0.0;
    const double answer_microseconds =
        traffic.answers ? std::chrono::duration<double, std::micro>(traffic.answer_time).count() /
                              static_cast<double>(traffic.answers)
                        : 0.0;
    std::printf("  %s page: %llu bridge calls: %llu answered null, %llu otherwise;\n"
                "    the bridge received %llu ipc scheme requests and %llu host messages,\n"
                "    its handlers took %.1f us per call on the UI thread;\n"
                "    from the engine's request or message to the answer handed back: %.1f us\n"
                "    (handler, dispatch, command);\n"
                "    floor calls: %llu answered right, %llu wrong or missing\n",
                std::string(page_name(report.page)).c_str(), count(answers.at("bridgeCalls")),
                count(answers.at("expected")), other,
                static_cast<unsigned long long>(traffic.scheme_requests),
                static_cast<unsigned long long>(traffic.host_messages), handler_microseconds,
                answer_microseconds,
                count(floor_answers.at("expected")), wrong_floor);
    // The page's synchronous share of starting a call, per kind of call.
    for (const auto& [kind, sent] : report.results.at("sending").items()) {
      const double sent_calls = sent.at("calls").get<double>();
      if (sent_calls <= 0) continue;
      std::printf("    page side, starting a %s call: %.1f us per call\n", kind.c_str(),
                  1000.0 * sent.at("milliseconds").get<double>() / sent_calls);
    }
    for (const auto& [stage, microseconds] : report.results.at("stages").items()) {
      std::printf("    page side, stage \"%s\" alone: %.1f us\n", stage.c_str(),
                  microseconds.get<double>());
    }
    for (const auto& [name, sum] : report.processor) {
      if (sum.calls <= 0) continue;
      const double per_call = 1000.0 / sum.calls;
      std::printf("    processor time per %s call, us:", name.c_str());
      for (size_t i = 0; i < std::size(kShareNames); ++i) {
        std::printf("%s %s %.1f", i ? "," : "", kShareNames[i],
                    sum.time.milliseconds[i] * per_call);
      }
      std::printf("\n");
    }
    if (!answers.at("first").is_null()) {
      std::printf("    first answer: %s\n", answers.at("first").dump().c_str());
    }
    if (other != 0) {
      std::printf("    a wrong answer: %s\n", answers.at("otherSample").dump().c_str());
    }
  }
  return print_event_figures(run) && all_right;
}

// Runs bench in a child process with a private engine profile (XDG_DATA_HOME and XDG_CACHE_HOME
// in a new temporary folder) and a session bus of its own, so the run neither reads nor writes the
// user's profile of the shell, and removes the folder afterwards. The engine's web and network processes outlive the
// program's window until the program itself exits, and still write into the profile while they
// shut down: this process adopts them as a subreaper and waits for them too (at most
// kProfileWaitSeconds) before it removes the folder. Returns bench's exit status.
constexpr int kProfileWaitSeconds = 10;

int run_with_temporary_profile(const std::function<int()>& bench) {
  g_autoptr(GError) error = nullptr;
  // (transfer full)
  g_autofree char* folder = g_dir_make_tmp("vc-bridge-bench.XXXXXX", &error);
  if (!folder) shell::fatal(std::string("no temporary folder: ") + error->message);
  const std::filesystem::path profile = folder;
  // Orphaned descendants of the child become this process's children, so it can wait for them.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) shell::fatal("cannot become a child subreaper");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) shell::fatal("cannot fork the bench process");
  if (child == 0) {
    // Before any GLib call of the child reads them: GLib caches the user folders on first use.
    setenv("XDG_DATA_HOME", (profile / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (profile / "cache").c_str(), 1);
    // A session bus of the run's own, ended with it: without one, GLib starts a session bus
    // (dbus-launch) and GTK the accessibility bus, and both outlive the run for good. No
    // accessibility bridge, as in the end-to-end tests.
    setenv("NO_AT_BRIDGE", "1", 1);
    // g_test_dbus_up unsets DISPLAY, which the window needs.
    const char* display = std::getenv("DISPLAY");
    const std::string display_name = display ? display : "";
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);  // (transfer full)
    g_test_dbus_up(bus);
    if (display) setenv("DISPLAY", display_name.c_str(), 1);
    const int status = bench();
    // Not g_test_dbus_down: the engine keeps its bus connection until the process exits.
    g_test_dbus_stop(bus);
    g_object_unref(bus);
    std::exit(status);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Until no child is left (-1, ECHILD) or the deadline has passed.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kProfileWaitSeconds);
  pid_t reaped = 0;
  while ((reaped = waitpid(-1, nullptr, WNOHANG)) >= 0 &&
         std::chrono::steady_clock::now() < deadline) {
    if (reaped == 0) g_usleep(20 * 1000);
  }
  if (reaped < 0) {
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
  } else {
    std::fprintf(stderr, "bridge_bench: the engine's processes still run; %s is left behind\n",
                 folder);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace
}  // namespace vc::bench

int main(int argc, char** argv) {
  using namespace vc::bench;
  auto options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: bridge_bench [--calls N] [--rounds N] [--in-flight N] "
                         "[--events N] [--script-answers]\n"
                         "                    [--transport request|message] [--only KIND]\n");
    return 2;
  }
  return run_with_temporary_profile([&options] {
    BenchRun run;
    run.options = *options;
    // Returns once the window is closed: after the last page's report, a failure or a time-out.
    vc::app::run_shell(std::make_unique<BenchBackend>(vc::shell::create_platform_backend(), run));
    if (run.failure) {
      std::fprintf(stderr, "bridge_bench: %s\n", run.failure->c_str());
      return 1;
    }
    try {
      return print_figures(run) ? 0 : 1;
    } catch (const nlohmann::json::exception& error) {
      std::fprintf(stderr, "bridge_bench: the page's report lacks a figure: %s\n", error.what());
      return 1;
    }
  });
}
