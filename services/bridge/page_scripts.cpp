#include "services/bridge/page_scripts.h"

#include <string_view>

#include "services/bridge/embedded_page_scripts.h"
#include "src/shell/bridge_names.h"

namespace vc::services::bridge {
namespace {

std::string replace_scheme(std::string_view form, std::string_view scheme) {
  std::string address(form);
  constexpr std::string_view kScheme = "{scheme}";
  if (const size_t at = address.find(kScheme); at != std::string::npos) {
    address.replace(at, kScheme.size(), scheme);
  }
  return address;
}

}  // namespace

web::Result<std::vector<std::string>, shell::TemplateError> render_page_scripts(
    const PageScriptValues& values) {
  const shell::BridgeNames& names = shell::bridge_names();
  const std::vector<std::pair<std::string_view, std::vector<shell::TemplateValue>>> scripts = {
      {kPreludeJs,
       {{"bridge_object", names.bridge_object}, {"marker_flag", names.marker_flag}}},
      {kRequestTransportJs,
       {{"bridge_object", names.bridge_object},
        {"invoke_key", values.invoke_key},
        {"request_address", replace_scheme(values.address_form, shell::kIpcScheme)},
        {"callback_header", names.callback_header},
        {"error_header", names.error_header},
        {"invoke_key_header", names.invoke_key_header},
        {"response_header", names.response_header},
        {"invoke_key_field", names.invoke_key_field},
        {"to_ipc_method", names.to_ipc_method}}},
      {kMetadataJs,
       {{"bridge_object", names.bridge_object},
        {"window_label", values.window_label},
        {"webview_label", values.webview_label}}},
      {kBundleJs,
       {{"bridge_object", names.bridge_object},
        {"mode_record", names.mode_record},
        {"address_form", values.address_form},
        {"event_registry", names.event_registry},
        {"event_dispatcher", names.event_dispatcher}}},
  };
  std::vector<std::string> rendered;
  rendered.reserve(scripts.size());
  for (const auto& [source, script_values] : scripts) {
    auto script = shell::render_script(source, script_values);
    if (!script) return web::fail(std::move(script).error());
    rendered.push_back(std::move(script).value());
  }
  return rendered;
}

}  // namespace vc::services::bridge
