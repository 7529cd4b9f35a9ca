// Renders one of this folder's page scripts with the bridge's template rules ("{{name}}"
// placeholders in quotes become JSON string literals).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/bridge/page_script_template.h"
#include "src/shell/os_services.h"

namespace vc::services::event {

// The rendered script. A script that does not render is a build defect: the process ends.
inline std::string render_page_script(std::string_view source,
                                      const std::vector<bridge::TemplateValue>& values) {
  auto rendered = bridge::render_script(source, values);
  if (!rendered) shell::fatal(bridge::template_error_text(rendered.error()));
  return std::move(rendered).value();
}

}  // namespace vc::services::event
