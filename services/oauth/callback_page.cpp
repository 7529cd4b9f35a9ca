/*
 * Builds the page as plain string work with no shared state: callback_page takes the script from
 * callback_script and splices it in by exact tag text, without parsing the HTML.
 */
#include "services/oauth/callback_page.h"

namespace vc::services::oauth {
namespace {

// text with every occurrence of from replaced by to (occurrences found in the original text).
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t found = text.find(from); found != std::string_view::npos;
       found = text.find(from, start)) {
    out.append(text.substr(start, found - start));
    out.append(to);
    // Moving past the match keeps the inserted text out of the search, which matters because the
    // replacement for "<head>" contains "<head>" itself. from must not be empty, or start would
    // never advance.
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::string callback_script(std::string_view host, uint16_t port) {
  return "<script>fetch(\"http://" + std::string(host) + ":" + std::to_string(port) +
         "/cb\",{headers:{\"Full-Url\":window.location.href}})</script>";
}

std::string callback_page(const std::optional<std::string>& response, std::string_view host,
                          uint16_t port) {
  const std::string script = callback_script(host, port);
  if (!response) {
    return "<html><head>" + script + "</head><body>Please return to the app.</body></html>";
  }
  // "<head>" wins when both tags occur; a tag with attributes, such as "<head lang='en'>", does
  // not match and falls through.
  if (response->find("<head>") != std::string::npos) {
    return replace_all(*response, "<head>", "<head>" + script);
  }
  if (response->find("<body>") != std::string::npos) {
    return replace_all(*response, "<body>", "<head>" + script + "</head><body>");
  }
  return "<head>" + script + "</head>" + *response;
}

}  // namespace vc::services::oauth
