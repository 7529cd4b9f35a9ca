/*
 * Builds a page in one pass from left to right, swapping each placeholder for its escaped value.
 * render_html marks the values it uses, so leftovers show up once the source is exhausted, and a
 * failure drops the partial output. html_template_error_text words such a failure for a reader.
 */
#include "src/shell/gtk/html_template.h"

#include <glib.h>

#include <algorithm>

namespace vc::shell::gtk {
namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";

bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

std::string html_template_error_text(const HtmlTemplateError& error) {
  switch (error.kind) {
    case HtmlTemplateErrorKind::kMalformedPlaceholder:
      return "malformed page placeholder near `" + error.name + "`";
    case HtmlTemplateErrorKind::kUnknownPlaceholder:
      return "page placeholder `" + error.name + "` has no value";
    case HtmlTemplateErrorKind::kUnusedValue:
      return "page value `" + error.name + "` is not used";
  }
  return "page template error";
}

std::string escape_html(std::string_view text) {
  // (transfer full) both; g_utf8_make_valid replaces every invalid sequence with U+FFFD, and
  // g_markup_escape_text escapes & < > ' " and writes other control characters as references.
  g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  // Reading up to the terminating NUL (-1) loses nothing, since g_utf8_make_valid also replaces
  // NUL bytes inside the text.
  g_autofree char* escaped = g_markup_escape_text(valid, -1);
  return escaped;
}

web::Result<std::string, HtmlTemplateError> render_html(std::string_view source,
                                                        const std::vector<HtmlValue>& values) {
  std::vector<bool> used(values.size(), false);
  std::string out;
  out.reserve(source.size());
  size_t at = 0;
  while (true) {
    const size_t open = source.find(kOpen, at);
    if (open == std::string_view::npos) break;
    size_t end = open + kOpen.size();
    while (end < source.size() && is_name_char(source[end])) ++end;
    const std::string_view name = source.substr(open + kOpen.size(), end - open - kOpen.size());
    // "{{}}" has an empty name and "{{a1}}" stops at the digit, so both fail here, as does a
    // source that ends before the closing braces.
    if (name.empty() || source.substr(end, kClose.size()) != kClose) {
      return web::fail(HtmlTemplateError{HtmlTemplateErrorKind::kMalformedPlaceholder,
                                         std::string(source.substr(open, 16))});
    }
    // The first value of a name wins; a second one with the same name stays unmarked and fails
    // below as unused.
    const auto value = std::find_if(values.begin(), values.end(),
                                    [&](const HtmlValue& v) { return v.name == name; });
    if (value == values.end()) {
      return web::fail(
          HtmlTemplateError{HtmlTemplateErrorKind::kUnknownPlaceholder, std::string(name)});
    }
    used[static_cast<size_t>(value - values.begin())] = true;
    out.append(source.substr(at, open - at));
    out += escape_html(value->value);
    // In "<p>{{address}}</p>" open is 3, end is 12 and at becomes 14. The search resumes in the
    // source, so braces inside a value are never expanded.
    at = end + kClose.size();
  }
  out.append(source.substr(at));
  for (size_t i = 0; i < values.size(); ++i) {
    if (!used[i]) {
      return web::fail(
          HtmlTemplateError{HtmlTemplateErrorKind::kUnusedValue, std::string(values[i].name)});
    }
  }
  return out;
}

}  // namespace vc::shell::gtk
