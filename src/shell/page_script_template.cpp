/*
 * Renders page scripts in one left-to-right pass, copying the text between placeholders and
 * writing each value in place of its quoted literal. Values are marked as used on the way, and one
 * left unmarked fails the render after the pass. Errors travel as a kind and a name; the facility
 * variant turns them into text and ends the process with it.
 */
#include "src/shell/page_script_template.h"

#include "src/shell/os_services.h"

#include <algorithm>

#include "src/web/json_string_literal.h"

namespace vc::shell {
namespace {

// Includes the closing quote, so the literal's quotes go together with its braces.
constexpr std::string_view kClose = "}}\"";

bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

TemplateValue TemplateValue::json(std::string_view name, const web::Json& value) {
  // ASCII only: U+2028 and U+2029 inside a string cannot end a line in the script; text that is
  // not UTF-8 becomes U+FFFD instead of throwing.
  return TemplateValue{name, value.dump(-1, ' ', /*ensure_ascii=*/true,
                                        web::Json::error_handler_t::replace),
                       /*is_json=*/true};
}

std::string template_error_text(const TemplateError& error) {
  switch (error.kind) {
    case TemplateErrorKind::kMalformedPlaceholder:
      return "malformed page script placeholder near `" + error.name + "`";
    case TemplateErrorKind::kUnknownPlaceholder:
      return "page script placeholder `" + error.name + "` has no value";
    case TemplateErrorKind::kUnusedValue:
      return "page script value `" + error.name + "` is not used";
  }
  return "page script template error";
}

web::Result<std::string, TemplateError> render_script(std::string_view source,
                                                      const std::vector<TemplateValue>& values) {
  std::vector<bool> used(values.size(), false);
  std::string out;
  out.reserve(source.size());
  size_t at = 0;
  while (true) {
    const size_t braces = source.find("{{", at);
    if (braces == std::string_view::npos) break;
    // Testing for position 0 first keeps braces - 1 from wrapping around.
    if (braces == 0 || source[braces - 1] != '"') {
      return web::fail(TemplateError{TemplateErrorKind::kMalformedPlaceholder,
                                     std::string(source.substr(braces, 16))});
    }
    const size_t start = braces - 1;
    size_t end = braces + 2;
    while (end < source.size() && is_name_char(source[end])) ++end;
    const std::string_view name = source.substr(braces + 2, end - braces - 2);
    if (name.empty() || source.substr(end, kClose.size()) != kClose) {
      return web::fail(TemplateError{TemplateErrorKind::kMalformedPlaceholder,
                                     std::string(source.substr(start, 16))});
    }
    const auto value = std::find_if(values.begin(), values.end(),
                                    [&](const TemplateValue& v) { return v.name == name; });
    if (value == values.end()) {
      return web::fail(TemplateError{TemplateErrorKind::kUnknownPlaceholder, std::string(name)});
    }
    // The search stops at the first match, so a second value with the same name stays unmarked and
    // fails the render below.
    used[static_cast<size_t>(value - values.begin())] = true;
    out.append(source.substr(at, start - at));
    out += value->is_json ? value->value : web::json_string_literal(value->value);
    // The scan resumes in source, not in out, so braces inside an inserted value are never taken
    // for a placeholder. For k = "{{ab}}"; start is 4, braces 5, end 9 and at becomes 12, the
    // semicolon.
    at = end + kClose.size();
  }
  out.append(source.substr(at));
  for (size_t i = 0; i < values.size(); ++i) {
    if (!used[i]) {
      return web::fail(TemplateError{TemplateErrorKind::kUnusedValue, std::string(values[i].name)});
    }
  }
  return out;
}

std::string render_facility_script(std::string_view source,
                                   const std::vector<TemplateValue>& values) {
  auto rendered = render_script(source, values);
  // fatal does not return, so a value is present below.
  if (!rendered) fatal(template_error_text(rendered.error()));
  return std::move(rendered).value();
}

}  // namespace vc::shell
