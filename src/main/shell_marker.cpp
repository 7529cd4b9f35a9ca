#include "src/main/shell_marker.h"

#include <nlohmann/json.hpp>

namespace vc::app {

std::string shell_marker_script(std::string_view version) {
  // NOTE: ensure_ascii turns every non-ASCII character into a \u escape; the replace handler
  // keeps dump() from throwing on invalid UTF-8 (a semantic version is ASCII anyway).
  std::string literal = nlohmann::json(std::string(version))
                            .dump(-1, ' ', /*ensure_ascii=*/true,
                                  nlohmann::json::error_handler_t::replace);
  std::string script;
  script.reserve(kShellMarkerPrefix.size() + literal.size() + kShellMarkerSuffix.size());
  script += kShellMarkerPrefix;
  script += literal;
  script += kShellMarkerSuffix;
  return script;
}

}  // namespace vc::app
