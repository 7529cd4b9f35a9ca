// Media types as HTTP writes them in Content-Type (RFC 9110, section 8.3.1):
//
//   media-type = type "/" subtype parameters
//   parameters = *( OWS ";" OWS [ parameter ] )
//   parameter  = parameter-name "=" parameter-value
//   parameter-value = ( token / quoted-string )
//
// Hand-written because it is these four productions and nothing else: GLib's g_content_type_*
// functions map file names and data to types rather than parse header values, and libsoup's
// parameter-list helpers would bring the HTTP library into layers that build without the web
// engine. Not implemented: the WHATWG MIME Sniffing standard's lenient "parse a MIME type"
// (browsers use it for what they receive; we parse what a page sends us, so RFC 9110 applies).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vc::web {

struct MediaType {
  std::string type;     // lower-cased, e.g. "application"
  std::string subtype;  // lower-cased, e.g. "json"
  // Names lower-cased, values as sent with the quotes of a quoted-string removed.
  std::vector<std::pair<std::string, std::string>> parameters;

  // type + "/" + subtype ("application/json"), compared case-insensitively by construction.
  std::string essence() const { return type + "/" + subtype; }
  bool operator==(const MediaType&) const = default;
};

// Parses text (a Content-Type field value, surrounding white space allowed) as a media type, or
// nullopt when it is not one. Pure; any thread.
std::optional<MediaType> parse_media_type(std::string_view text);

// Whether c may appear in an HTTP token (RFC 9110 tchar).
bool is_token_char(char c);

}  // namespace vc::web
