#include "services/oauth/callback_page.h"

#include "services/oauth/embedded_oauth_scripts.h"
#include "src/shell/page_template.h"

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
  // NOTE: callback_fetch.js holds the script's exact text and nothing else (no comment, no
  // sourceURL): the page is served to the user's browser as it is, byte for byte. Its one line
  // ends with the file's line break, which the element does not hold.
  std::string script = shell::render_facility_script(
      kCallbackFetchJs, {{"callback_address", "http://" + std::string(host) + ":" +
                                                  std::to_string(port) + "/cb"}});
  if (script.ends_with('\n')) script.pop_back();
  return "<script>" + script + "</script>";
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
