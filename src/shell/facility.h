// Facilities: named units that bring commands, events and page scripts to the shell's windows.
// The program registers its service facilities; the layer adds its built-in ones while building.
// The registry keeps them in registration order and consults them in that order.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/context/permission_table.h"
#include "src/shell/dispatch_error.h"
#include "src/shell/ipc.h"
#include "src/shell/shell_error.h"
#include "src/web/result.h"
#include "src/web/url.h"

namespace vc::shell {

// The verdict on one top-level navigation hop. Verdicts are pure answers: whoever gives one does
// nothing else; the layer applies it once per hop.
enum class NavigationVerdict {
  kAllow,                    // the navigation happens inside the window
  kRefuse,                   // it is cancelled; nothing is opened
  kRefuseAndOpenExternally,  // it is cancelled and its address goes to the default browser once
};

class Application;
class WebViewHandle;
struct WindowEvent;
enum class CloseVerdict;

// Where a command runs.
// kSync: inside dispatch, on the UI thread, before dispatch returns. For commands whose work is
// immediate and bounded and never waits: no network, socket accept, process or file, nothing
// that can block the UI thread. Their answer takes the same path as any other, and reaches the
// page after whatever the UI thread was already asked to do (an earlier answer, a script the
// command itself evaluated).
// kAsync: a task on the application's worker pool, for commands that may wait (the desktop's
// default handler, for one); the answer comes back from the worker.
enum class CommandKind { kSync, kAsync };

// The kind of command when names lists it, otherwise nullopt: the one line a facility's
// command_kind needs when all its commands run the same way.
std::optional<CommandKind> listed_command_kind(std::span<const std::string_view> names,
                                               CommandKind kind, std::string_view command);

// One permitted call handed to the facility that owns the command.
struct Invocation {
  std::string command;  // the command name, the part of the identifier after "|"
  CallRequest request;
  // The permission table's grants that admitted the call, in table order; they stay valid for the
  // life of the application. Empty for calls exempt from the permission check.
  std::vector<const context::Grant*> grants;
  std::shared_ptr<WebViewHandle> webview;  // the calling web view
  Responder respond;                       // answers the call; call it exactly once
};

class Facility {
 public:
  virtual ~Facility() = default;

  // The facility's name, e.g. "opener"; unique within an application.
  virtual std::string_view name() const = 0;

  // Called once while the application is built, on the main thread, in registration order. The
  // application outlives the facility. An error fails the build with its description.
  virtual web::Result<void, std::string> initialize(Application& /*app*/) {
    return web::Result<void, std::string>::ok();
  }

  // Asked about every navigation that the window's own navigation callback allowed, on the UI
  // thread; refusing cancels it. Pure: the layer carries out the verdict.
  virtual NavigationVerdict on_navigation(const web::Url&) { return NavigationVerdict::kAllow; }

  // The kind of the command name, or nullopt for a command the facility does not have.
  virtual std::optional<CommandKind> command_kind(std::string_view /*command*/) const {
    return std::nullopt;
  }

  // Runs a command that command_kind knows and answers through invocation.respond exactly once.
  // A synchronous command runs on the UI thread, an asynchronous one on a worker thread.
  virtual void run_command(Invocation invocation) {
    invocation.respond(
        Answer::error(dispatch_error_text(DispatchError::kCommandNotFound, invocation.command)));
  }

  // Window events of the window labelled label, on the UI thread.
  virtual void on_window_event(const std::string& /*label*/, const WindowEvent& /*event*/) {}

  // Asked when the window labelled label is asked to close, on the UI thread; any facility that
  // answers kKeepOpen keeps it open.
  virtual CloseVerdict on_close_requested(const std::string& label);

  // The web view labelled label committed a new top-level document, on the UI thread.
  virtual void on_document_committed(const std::string& /*label*/) {}

  // The facility's page scripts. Each runs, wrapped in its own function scope, in every new
  // top-level document of every window, after the window's own scripts.
  virtual std::vector<std::string> page_scripts() const { return {}; }
};

class FacilityRegistry {
 public:
  // Appends a facility; the application owns it from then on.
  void add(std::unique_ptr<Facility> facility) { facilities_.push_back(std::move(facility)); }

  // The first facility registered under name, or nullptr. The pointer stays valid for the life of
  // the application.
  Facility* find(std::string_view name) const;

  // All facilities, in registration order.
  const std::vector<std::unique_ptr<Facility>>& in_order() const { return facilities_; }

 private:
  std::vector<std::unique_ptr<Facility>> facilities_;
};

// A facility with a name and nothing else: it stands in for a built-in facility whose
// implementation the program does not provide (see ApplicationBuilder::provide_builtin_facility).
class NamedFacility : public Facility {
 public:
  explicit NamedFacility(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

}  // namespace vc::shell
