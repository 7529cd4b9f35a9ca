/*
 * Replaces placeholders in one pass over a source: each "{{" found must have the form the chosen
 * escaper asks for, its name is looked up in the caller's values, and the escaper's function
 * writes the value into the output. The HTML and script entry points differ only in the escaper
 * they pass. Written values are not scanned again, so a value that itself holds "{{name}}" stays
 * as text. Failures come back as a TemplateError, except in render_facility_script, which ends the
 * process with the error's text.
 */
#include "src/shell/page_template.h"

#include <algorithm>
#include <cstdio>

#include "src/shell/os_services.h"
#include "src/web/json_string_literal.h"
#include "src/web/usv_string.h"

namespace vc::shell {
namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// Control characters that HTML text may not hold as they are (C0 other than tab, line feed and
// carriage return; DEL; C1 other than NEL): written as hexadecimal character references.
bool needs_reference(char32_t c) {
  // NUL is in none of these ranges because escape_html handles it before asking.
  return (c >= 0x1 && c <= 0x8) || c == 0xB || c == 0xC || (c >= 0xE && c <= 0x1F) ||
         (c >= 0x7F && c <= 0x84) || (c >= 0x86 && c <= 0x9F);
}

std::string escape_html_value(const TemplateValue& value) { return escape_html(value.value); }

std::string escape_javascript_value(const TemplateValue& value) {
  return value.is_json ? value.value : web::json_string_literal(value.value);
}

}  // namespace

// The extern declarations in the header give these const objects external linkage; without them
// they would be local to this file.
const TemplateEscaper kHtmlEscaper{"page", /*quoted_placeholder=*/false, escape_html_value};
const TemplateEscaper kJavaScriptEscaper{"page script", /*quoted_placeholder=*/true,
                                         escape_javascript_value};

// The result keeps name as a view, so the caller's characters must outlive it; the JSON text is an
// owned copy. An indent of -1 gives the compact form on one line.
TemplateValue TemplateValue::json(std::string_view name, const web::Json& value) {
  // ASCII only: U+2028 and U+2029 inside a string cannot end a line in the script; text that is
  // not UTF-8 becomes U+FFFD instead of throwing.
  return TemplateValue{name, value.dump(-1, ' ', /*ensure_ascii=*/true,
                                        web::Json::error_handler_t::replace),
                       /*is_json=*/true};
}

std::string template_error_text(const TemplateError& error) {
  const std::string subject(error.subject);
  switch (error.kind) {
    case TemplateErrorKind::kMalformedPlaceholder:
      return "malformed " + subject + " placeholder near `" + error.name + "`";
    case TemplateErrorKind::kUnknownPlaceholder:
      return subject + " placeholder `" + error.name + "` has no value";
    case TemplateErrorKind::kUnusedValue:
      return subject + " value `" + error.name + "` is not used";
  }
  // Reached only for a kind outside the enumerators. With no default case above, a compiler can
  // warn when a new kind is not handled.
  return subject + " template error";
}

std::string escape_html(std::string_view text) {
  // The repair has to come first: the loop below takes each sequence's length from its lead byte
  // alone and reads the next byte without a bounds check, which holds only for well-formed UTF-8.
  const std::string valid = web::to_usv_string(text);
  std::string out;
  out.reserve(valid.size());
  for (size_t at = 0; at < valid.size();) {
    const auto lead = static_cast<unsigned char>(valid[at]);
    // For example, 0x41 gives 1, 0xC2 gives 2, 0xE2 gives 3 and 0xF0 gives 4.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    switch (valid[at]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // NOTE: a NUL would end the document's text early in a C string; it shows as U+FFFD.
      case '\0': out += kReplacementCharacter; break;
      default: {
        // Only one- and two-byte sequences hold control characters.
        char32_t c = lead;
        if (length == 2) {
          // Joins the five payload bits of the lead byte with the six of the next: C2 80 gives
          // 0x80, written as "&#x80;", while C2 85 gives 0x85 (NEL) and is copied unchanged.
          c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(valid[at + 1]) & 0x3Fu);
        }
        if (length <= 2 && needs_reference(c)) {
          // The longest reference is "&#x9f;", six characters and the terminator, so it fits.
          char reference[16];
          std::snprintf(reference, sizeof reference, "&#x%x;", static_cast<unsigned>(c));
          out += reference;
        } else {
          out.append(valid, at, length);
        }
      }
    }
    at += length;
  }
  return out;
}

web::Result<std::string, TemplateError> render_template(std::string_view source,
                                                        const std::vector<TemplateValue>& values,
                                                        const TemplateEscaper& escaper) {
  const auto fail = [&](TemplateErrorKind kind, std::string_view name) {
    // The name is copied, so the error does not depend on the source or the values staying alive;
    // the subject remains a view of the escaper's text.
    return web::fail(TemplateError{kind, std::string(name), escaper.subject});
  };
  // For the bare form the quote is empty, so the quote checks below pass trivially and the same
  // code serves both forms.
  const std::string_view quote = escaper.quoted_placeholder ? "\"" : "";
  std::vector<bool> used(values.size(), false);
  std::string out;
  out.reserve(source.size());
  size_t at = 0;
  while (true) {
    const size_t braces = source.find(kOpen, at);
    if (braces == std::string_view::npos) break;
    // The size test keeps the subtraction from wrapping when "{{" stands at the very start of the
    // source.
    if (braces < quote.size() || source.substr(braces - quote.size(), quote.size()) != quote) {
      return fail(TemplateErrorKind::kMalformedPlaceholder, source.substr(braces, 16));
    }
    const size_t start = braces - quote.size();
    size_t end = braces + kOpen.size();
    while (end < source.size() && is_name_char(source[end])) ++end;
    const std::string_view name = source.substr(braces + kOpen.size(), end - braces - kOpen.size());
    // The order matters: the position after "}}" is known to lie within the source only once "}}"
    // has matched, and substr throws for a start beyond the end.
    if (name.empty() || source.substr(end, kClose.size()) != kClose ||
        source.substr(end + kClose.size(), quote.size()) != quote) {
      return fail(TemplateErrorKind::kMalformedPlaceholder, source.substr(start, 16));
    }
    // The first value of a given name wins; a second with the same name is never marked as used
    // and so fails the final check.
    const auto value = std::find_if(values.begin(), values.end(),
                                    [&](const TemplateValue& v) { return v.name == name; });
    if (value == values.end()) return fail(TemplateErrorKind::kUnknownPlaceholder, name);
    used[static_cast<size_t>(value - values.begin())] = true;
    out.append(source.substr(at, start - at));
    out += escaper.escape(*value);
    // With quotes, in x="{{ab}}"; braces is 3, start 2 and end 7, so the scan resumes at 10, on
    // the semicolon.
    at = end + kClose.size() + quote.size();
  }
  out.append(source.substr(at));
  // Runs only after the whole source has been scanned, so a malformed or unknown placeholder is
  // reported ahead of an unused value.
  for (size_t i = 0; i < values.size(); ++i) {
    if (!used[i]) return fail(TemplateErrorKind::kUnusedValue, values[i].name);
  }
  return out;
}

web::Result<std::string, TemplateError> render_html(std::string_view source,
                                                    const std::vector<TemplateValue>& values) {
  return render_template(source, values, kHtmlEscaper);
}

web::Result<std::string, TemplateError> render_script(std::string_view source,
                                                      const std::vector<TemplateValue>& values) {
  return render_template(source, values, kJavaScriptEscaper);
}

std::string render_facility_script(std::string_view source,
                                   const std::vector<TemplateValue>& values) {
  auto rendered = render_script(source, values);
  // fatal does not return, so the value below is read only after a successful render.
  if (!rendered) fatal(template_error_text(rendered.error()));
  return std::move(rendered).value();
}

}  // namespace vc::shell
