// The page script renderer, under the bridge's namespace for the services that render their
// scripts through it. It lives in the window-shell layer, so the backend's own page scripts use
// the same one.
#pragma once

#include "src/shell/page_script_template.h"

namespace vc::services::bridge {

using shell::render_facility_script;
using shell::render_script;
using shell::template_error_text;
using shell::TemplateError;
using shell::TemplateErrorKind;
using shell::TemplateValue;

}  // namespace vc::services::bridge
