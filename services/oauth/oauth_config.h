// The optional "config" argument of "plugin:oauth|start": which ports to try, the callback page's
// document and the redirect address.
//
// It arrives as an object with the keys "ports", "response" and "redirect_uri" (other keys are
// ignored) or as an array of exactly three elements in that order; each field may be null. A
// repeated key never reaches this reader: the bridge refuses a call body that repeats a member
// name anywhere ("duplicate field `ports`").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::services::oauth {

struct OauthConfig {
  // The ports to try, in order; nullopt lets the system choose one (as does [0]).
  std::optional<std::vector<uint16_t>> ports;
  // The callback page's document; nullopt for the configured or built-in page.
  std::optional<std::string> response;
  // Where to send the browser; set, the listener answers with a redirect instead of the page.
  std::optional<std::string> redirect_uri;

  bool operator==(const OauthConfig&) const = default;
};

// Reads one config value (not null: the argument reader turns null into "absent"). Errors are in
// the typed reader's words, e.g. "invalid type: sequence, expected struct OauthConfig" for an
// array of another length, "invalid value: integer `70000`, expected u16" for a bad port.
// Thread-safe.
web::Result<OauthConfig, web::JsonError> read_oauth_config(const web::Json& value);

}  // namespace vc::services::oauth
