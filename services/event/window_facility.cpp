#include "services/event/window_facility.h"

#include "services/dispatch/arguments.h"
#include "services/event/embedded_event_scripts.h"
#include "src/context/permission_table.h"
#include "src/shell/bridge_names.h"
#include "src/shell/dispatch_error.h"
#include "src/shell/page_template.h"

namespace vc::services::event {

web::Result<void, std::string> WindowFacility::initialize(shell::Application& app) {
  app_ = &app;
  return web::Result<void, std::string>::ok();
}

std::optional<shell::CommandKind> WindowFacility::command_kind(std::string_view command) const {
  // set_focus looks the window up and asks for the raise, which the backend carries out on the UI
  // thread later; the others answer an error text. Nothing waits: all run at dispatch.
  return shell::listed_command_kind(context::kWindowCommands, shell::CommandKind::kSync, command);
}

void WindowFacility::run_command(shell::Invocation invocation) {
  if (invocation.command == "set_focus") return set_focus(std::move(invocation));
  // Minimise, close, destroy, dragging and maximising are not granted to any page, and the shell
  // itself never calls them through the bridge.
  invocation.respond(shell::Answer::error(
      shell::dispatch_error_text(shell::DispatchError::kCommandUnavailable, invocation.command)));
}

std::vector<std::string> WindowFacility::page_scripts() const {
  const shell::BridgeNames& names = shell::bridge_names();
  return {shell::render_facility_script(
      kDragRegionJs, {{"drag_region_attribute", names.drag_region_attribute},
                      {"bridge_object", names.bridge_object}})};
}

void WindowFacility::set_focus(shell::Invocation invocation) {
  auto label = read_optional_argument(invocation.request.body, invocation.command, "label",
                                      web::read_string);
  if (!label) return invocation.respond(shell::Answer::error(label.error()));
  // Absent, null or empty: the calling window.
  const std::string& wanted =
      *label && !(*label)->empty() ? **label : invocation.request.window_label;
  auto view = app_ ? app_->find_webview(wanted) : nullptr;
  if (!view) return invocation.respond(shell::Answer::error("window not found"));
  // Answered at once; the window is raised later, on the UI thread.
  view->request_focus();
  invocation.respond(shell::Answer::null());
}

}  // namespace vc::services::event
