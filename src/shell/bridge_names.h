// The bridge name and every name formed from it. The page scripts, the transports, the window
// events and the drag-region script all use these, so the word is chosen once, here, and the page
// scripts receive the derived names as template values rather than retyping them.
#pragma once

#include <string>
#include <string_view>

namespace vc::shell {

// The bridge name: one word of our own.
inline constexpr std::string_view kBridgeName = "Cove";

// The custom scheme of the request transport.
inline constexpr std::string_view kIpcScheme = "ipc";

struct BridgeNames {
  // Request and response headers: "Cove-Callback", "Cove-Error", "Cove-Invoke-Key",
  // "Cove-Response", "Cove-Channel-Id".
  std::string callback_header;
  std::string error_header;
  std::string invoke_key_header;
  std::string response_header;
  std::string channel_id_header;
  // Page globals: the bridge object "__COVE_INTERNALS__", its marker flag "__COVE_BRIDGE__" and
  // the event-listener global "__COVE_EVENT_LISTENERS__".
  std::string bridge_object;
  std::string marker_flag;
  std::string event_listeners;
  // Members and fields: the mode record "__COVE_PATTERN__", the to-IPC method "__COVE_TO_IPC__",
  // the invoke-key field of host messages "__COVE_INVOKE_KEY__".
  std::string mode_record;
  std::string to_ipc_method;
  std::string invoke_key_field;
  // The channel-fetch facility "cove-channel" and its command "plugin:cove-channel|fetch".
  std::string channel_facility;
  std::string channel_fetch_command;
  // The window events' prefix "cove://" and the drag-region attribute "data-cove-drag-region".
  std::string window_event_prefix;
  std::string drag_region_attribute;
  // The page's event listener registry and event dispatcher globals (fixed names, not formed
  // from the bridge name): "__internal_unstable_listeners_object_id__" and
  // "__internal_unstable_listeners_function_id__".
  std::string event_registry;
  std::string event_dispatcher;
};

// The names, derived once from kBridgeName. Thread-safe.
const BridgeNames& bridge_names();

}  // namespace vc::shell
