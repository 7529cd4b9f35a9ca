/*
 * Forms the shared names from kBridgeName a single time and hands out one read-only set. The first
 * bridge_names() call runs derive(), which gets the upper and lower case forms from transformed()
 * and joins them with fixed parts; later calls return the same object.
 */
#include "src/shell/bridge_names.h"

#include <algorithm>
#include <cctype>

namespace vc::shell {
namespace {

std::string transformed(std::string_view text, int (*convert)(int)) {
  std::string out(text);
  // The lambda takes unsigned char because toupper and tolower are undefined for negative values
  // other than EOF.
  std::transform(out.begin(), out.end(), out.begin(),
                 [convert](unsigned char c) { return static_cast<char>(convert(c)); });
  return out;
}

BridgeNames derive() {
  const std::string name(kBridgeName);
  const std::string upper = transformed(kBridgeName, ::toupper);
  const std::string lower = transformed(kBridgeName, ::tolower);
  // "Cove" gives "__COVE_"; the suffixes below bring the closing underscores.
  const std::string global = "__" + upper + "_";
  BridgeNames names;
  names.callback_header = name + "-Callback";
  names.error_header = name + "-Error";
  names.invoke_key_header = name + "-Invoke-Key";
  names.response_header = name + "-Response";
  names.channel_id_header = name + "-Channel-Id";
  names.bridge_object = global + "INTERNALS__";
  names.marker_flag = global + "BRIDGE__";
  names.event_listeners = global + "EVENT_LISTENERS__";
  names.mode_record = global + "PATTERN__";
  names.to_ipc_method = global + "TO_IPC__";
  names.invoke_key_field = global + "INVOKE_KEY__";
  names.channel_facility = lower + "-channel";
  // Reads channel_facility, so it must follow that assignment; earlier, it would yield
  // "plugin:|fetch".
  names.channel_fetch_command = "plugin:" + names.channel_facility + "|fetch";
  names.window_event_prefix = lower + "://";
  names.drag_region_attribute = "data-" + lower + "-drag-region";
  names.event_registry = "__internal_unstable_listeners_object_id__";
  names.event_dispatcher = "__internal_unstable_listeners_function_id__";
  return names;
}

}  // namespace

const BridgeNames& bridge_names() {
  static const BridgeNames names = derive();
  return names;
}

}  // namespace vc::shell
