#include "services/event/event_facility.h"

#include <algorithm>
#include <atomic>

#include "services/dispatch/arguments.h"
#include "services/event/embedded_event_scripts.h"
#include "src/shell/bridge_names.h"
#include "src/shell/page_template.h"
#include "src/shell/window.h"

namespace vc::services::event {
namespace {

using shell::Answer;
using shell::CommandKind;
using shell::WindowEvent;
using Kind = EventTarget::Kind;

// Event ids come from one counter for the whole process and are never reused.
std::atomic<uint32_t> next_event_id{0};

// Reads the "event" argument of command: a string that is a valid event name.
web::Result<std::string, std::string> read_event_name(const shell::CallBody& body,
                                                      std::string_view command) {
  auto name = read_argument(body, command, "event", web::read_string);
  if (!name) return name;
  if (!is_valid_event_name(*name)) {
    return web::fail(invalid_argument_text(command, "event", kInvalidEventNameText));
  }
  return name;
}

// The page's registry entry for one listener (event_registration.js).
std::string registration_script(const std::string& name, uint32_t id, const EventTarget& target,
                                uint32_t handler) {
  return shell::render_facility_script(
      kEventRegistrationJs,
      {{"event_registry", shell::bridge_names().event_registry},
       {"event_name", name},
       shell::TemplateValue::json("event_id", id),
       shell::TemplateValue::json("target", event_target_json(target)),
       shell::TemplateValue::json("handler", handler)});
}

// One event for the listeners ids of a page (event_delivery.js).
std::string delivery_script(std::string_view name, const web::Json& payload,
                            const std::vector<uint32_t>& ids) {
  return shell::render_facility_script(
      kEventDeliveryJs, {{"event_dispatcher", shell::bridge_names().event_dispatcher},
                         {"event_name", std::string(name)},
                         shell::TemplateValue::json("payload", payload),
                         shell::TemplateValue::json("ids", ids)});
}

// Whether target names the window labelled window.
bool names_window(const EventTarget& target, const std::string& window) {
  return (target.kind == Kind::kWindow || target.kind == Kind::kWebviewWindow) &&
         target.label == window;
}

// Whether a window event of the window labelled window reaches a listener with target.
bool window_event_reaches(const std::string& window, const EventTarget& target) {
  return target.kind == Kind::kAny || names_window(target, window);
}

std::string_view window_event_suffix(WindowEvent::Kind kind) {
  switch (kind) {
    case WindowEvent::Kind::kResized: return "resize";
    case WindowEvent::Kind::kMoved: return "move";
    case WindowEvent::Kind::kDestroyed: return "destroyed";
    case WindowEvent::Kind::kFocused: return "focus";
    case WindowEvent::Kind::kBlurred: return "blur";
    case WindowEvent::Kind::kScaleChanged: return "scale-change";
    case WindowEvent::Kind::kThemeChanged: return "theme-changed";
    case WindowEvent::Kind::kDragEnter: return "drag-enter";
    case WindowEvent::Kind::kDragOver: return "drag-over";
    case WindowEvent::Kind::kDragDrop: return "drag-drop";
    case WindowEvent::Kind::kDragLeave: return "drag-leave";
  }
  return "";
}

web::Json size_json(const shell::PhysicalSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}

web::Json position_json(const shell::PhysicalPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

// The payloads of the window events. Drags: { paths, position } for enter and drop,
// { position } for over, null for leave.
web::Json window_event_payload(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::kResized: return size_json(event.size);
    case WindowEvent::Kind::kMoved: return position_json(event.position);
    case WindowEvent::Kind::kScaleChanged:
      return {{"scaleFactor", event.scale_factor}, {"size", size_json(event.size)}};
    case WindowEvent::Kind::kThemeChanged:
      return event.theme == shell::Theme::kDark ? "dark" : "light";
    case WindowEvent::Kind::kDragEnter:
    case WindowEvent::Kind::kDragDrop:
      return {{"paths", event.paths}, {"position", position_json(event.position)}};
    case WindowEvent::Kind::kDragOver: return {{"position", position_json(event.position)}};
    default: return nullptr;
  }
}

}  // namespace

web::Result<void, std::string> EventFacility::initialize(shell::Application& app) {
  app_ = &app;
  return web::Result<void, std::string>::ok();
}

std::optional<CommandKind> EventFacility::command_kind(std::string_view command) const {
  // Each is argument reading, a few look-ups under the table's lock and, for listen and the
  // emits, scripts queued for the UI thread: nothing that waits, so they run at dispatch with no
  // hop to the worker pool. Running in call order on one thread also means an emit sees every
  // listen the page made before it.
  return shell::listed_command_kind(context::kEventCommands, CommandKind::kSync, command);
}

void EventFacility::run_command(shell::Invocation invocation) {
  if (invocation.command == "listen") return listen(std::move(invocation));
  if (invocation.command == "unlisten") return unlisten(std::move(invocation));
  if (invocation.command == "emit") return emit(std::move(invocation), false);
  if (invocation.command == "emit_to") return emit(std::move(invocation), true);
  shell::Facility::run_command(std::move(invocation));
}

std::vector<std::string> EventFacility::page_scripts() const {
  const shell::BridgeNames& names = shell::bridge_names();
  return {shell::render_facility_script(kEventListenersJs,
                                        {{"event_registry", names.event_registry},
                                         {"bridge_object", names.bridge_object},
                                         {"event_listeners", names.event_listeners}})};
}

void EventFacility::listen(shell::Invocation invocation) {
  const shell::CallBody& body = invocation.request.body;
  const std::string& command = invocation.command;
  auto name = read_event_name(body, command);
  if (!name) return invocation.respond(Answer::error(name.error()));
  auto target = read_argument(body, command, "target", read_event_target);
  if (!target) return invocation.respond(Answer::error(target.error()));
  auto handler = read_argument(body, command, "handler", web::read_u32);
  if (!handler) return invocation.respond(Answer::error(handler.error()));

  const std::string& label = invocation.request.webview_label;
  const uint32_t id = next_event_id++;
  // The page's entry first: the delivery scripts of later events run after it, in order.
  if (invocation.webview) {
    invocation.webview->evaluate_script(registration_script(*name, id, *target, *handler),
                                        "event-listen.js");
  }
  {
    std::lock_guard lock(mutex_);
    // The page that asked has gone since (its view committed a new document after the call came
    // in): its successor never learns the id, so the entry could never reach a handler.
    const bool same_page = !invocation.webview ||
                           invocation.webview->document_serial() == invocation.request.document;
    if (same_page) {
      listeners_[label][*name].push_back({id, std::move(target).value()});
    }
  }
  invocation.respond(Answer::json(std::to_string(id)));
}

void EventFacility::unlisten(shell::Invocation invocation) {
  const shell::CallBody& body = invocation.request.body;
  auto name = read_event_name(body, invocation.command);
  if (!name) return invocation.respond(Answer::error(name.error()));
  auto id = read_argument(body, invocation.command, "eventId", web::read_u32);
  if (!id) return invocation.respond(Answer::error(id.error()));
  {
    std::lock_guard lock(mutex_);
    for (auto& [label, names] : listeners_) {
      auto found = names.find(*name);
      if (found == names.end()) continue;
      std::erase_if(found->second, [&](const Listener& listener) { return listener.id == *id; });
    }
  }
  invocation.respond(Answer::null());
}

void EventFacility::emit(shell::Invocation invocation, bool to_target) {
  const shell::CallBody& body = invocation.request.body;
  std::optional<EventTarget> target;
  if (to_target) {
    auto read = read_argument(body, invocation.command, "target", read_event_target);
    if (!read) return invocation.respond(Answer::error(read.error()));
    target = std::move(read).value();
  }
  auto name = read_event_name(body, invocation.command);
  if (!name) return invocation.respond(Answer::error(name.error()));
  const web::Json* payload = find_argument(body, "payload");
  const web::Json value = payload ? *payload : web::Json();
  if (!target) {
    broadcast(*name, value);
  } else {
    // A listener for anything, or one that names the target's label.
    raise(*name, value, [&](const std::string&, const EventTarget& listener) {
      return listener.kind == Kind::kAny || target->kind == Kind::kAny ||
             (listener.kind != Kind::kApp && listener.label == target->label);
    });
  }
  invocation.respond(Answer::null());
}

void EventFacility::broadcast(std::string_view name, const web::Json& payload) {
  raise(name, payload, [](const std::string&, const EventTarget&) { return true; });
}

void EventFacility::emit_window_event(const std::string& label, std::string_view name,
                                      const web::Json& payload) {
  raise(name, payload, [&label](const std::string&, const EventTarget& target) {
    return window_event_reaches(label, target);
  });
}

void EventFacility::raise(std::string_view name, const web::Json& payload, const Reaches& reaches) {
  if (!app_) return;
  for (const auto& view : app_->webviews()) {
    std::vector<uint32_t> ids;
    {
      std::lock_guard lock(mutex_);
      auto by_label = listeners_.find(view->label());
      if (by_label == listeners_.end()) continue;
      auto by_name = by_label->second.find(name);
      if (by_name == by_label->second.end()) continue;
      for (const Listener& listener : by_name->second) {
        if (reaches(view->label(), listener.target)) ids.push_back(listener.id);
      }
    }
    if (ids.empty()) continue;
    // Text from outside (a file name, an address) need not be UTF-8; the renderer writes such
    // bytes as U+FFFD rather than throwing inside a GLib callback.
    view->evaluate_script(delivery_script(name, payload, ids), "event-delivery.js");
  }
}

void EventFacility::on_window_event(const std::string& label, const WindowEvent& event) {
  emit_window_event(label, window_event_name(window_event_suffix(event.kind)),
                    window_event_payload(event));
  if (event.kind == WindowEvent::Kind::kDestroyed) {
    std::lock_guard lock(mutex_);
    listeners_.erase(label);
  }
}

shell::CloseVerdict EventFacility::on_close_requested(const std::string& label) {
  const std::string name = window_event_name("close-requested");
  bool page_decides = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [webview, names] : listeners_) {
      auto found = names.find(name);
      if (found == names.end()) continue;
      page_decides |= std::any_of(found->second.begin(), found->second.end(),
                                  [&](const Listener& listener) {
                                    return names_window(listener.target, label);
                                  });
    }
  }
  emit_window_event(label, name, nullptr);
  return page_decides ? shell::CloseVerdict::kKeepOpen : shell::CloseVerdict::kClose;
}

void EventFacility::on_document_committed(const std::string& label) {
  std::lock_guard lock(mutex_);
  listeners_.erase(label);
}

}  // namespace vc::services::event
