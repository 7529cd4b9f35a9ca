// The event facility "event": the page subscribes with "plugin:event|listen" and unsubscribes
// with "plugin:event|unlisten"; the shell raises events (window events, broadcasts such as the
// OAuth listener's) by evaluating a delivery script in each web view whose page listens for the
// name. "emit" and "emit_to" exist for pages too, but the permission table grants neither.
//
// Native listener table: web view label -> event name -> (event id, target), in registration order,
// under one lock. A web view's entries are dropped when it commits a new top-level document: the
// new page's registry is empty, so they could never reach a handler, and a close-request listener
// left by an earlier page would otherwise keep the window from closing for good.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "services/event/broadcast_link.h"
#include "services/event/event_target.h"
#include "src/shell/application.h"
#include "src/shell/facility.h"

namespace vc::services::event {

class EventFacility : public shell::Facility {
 public:
  ~EventFacility() override { link_->cut(); }

  std::string_view name() const override { return "event"; }
  web::Result<void, std::string> initialize(shell::Application& app) override;
  std::optional<shell::CommandKind> command_kind(std::string_view command) const override;
  void run_command(shell::Invocation invocation) override;
  std::vector<std::string> page_scripts() const override;

  void on_window_event(const std::string& label, const shell::WindowEvent& event) override;
  shell::CloseVerdict on_close_requested(const std::string& label) override;
  void on_document_committed(const std::string& label) override;

  // Raises an event for every listener of every page, whatever its target. Any thread.
  void broadcast(std::string_view name, const web::Json& payload);
  // A reference to broadcast() for threads that may outlive the facility. Any thread.
  std::shared_ptr<BroadcastLink> broadcast_link() const { return link_; }
  // Raises a window event of the window labelled label. Any thread.
  void emit_window_event(const std::string& label, std::string_view name,
                         const web::Json& payload);

 private:
  struct Listener {
    uint32_t id;
    EventTarget target;
  };
  using Reaches = std::function<bool(const std::string& webview_label, const EventTarget&)>;

  void listen(shell::Invocation invocation);
  void unlisten(shell::Invocation invocation);
  void emit(shell::Invocation invocation, bool to_target);
  // Evaluates the delivery script in each web view with listeners for name that reaches keeps.
  void raise(std::string_view name, const web::Json& payload, const Reaches& reaches);

  shell::Application* app_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::vector<Listener>, std::less<>>> listeners_;
  std::shared_ptr<BroadcastLink> link_ = std::make_shared<BroadcastLink>(*this);
};

}  // namespace vc::services::event
