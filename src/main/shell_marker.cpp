/*
 * Joins the two fixed halves around the version, which is escaped first so that a quote in it
 * cannot end the literal.
 */
#include "src/main/shell_marker.h"

#include "src/web/json_string_literal.h"

namespace vc::app {

std::string shell_marker_script(std::string_view version) {
  const std::string literal = web::json_string_literal(version);
  std::string script;
  script.reserve(kShellMarkerPrefix.size() + literal.size() + kShellMarkerSuffix.size());
  script += kShellMarkerPrefix;
  script += literal;
  script += kShellMarkerSuffix;
  return script;
}

}  // namespace vc::app
