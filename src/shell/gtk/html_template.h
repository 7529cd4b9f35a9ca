// Filling values into the shell's own HTML pages (the crash and load-error pages). A page names
// each value as "{{name}}" (name: lower-case letters and "_") in element text or inside a quoted
// attribute, never inside a script or style element. Every value is HTML-escaped on the way in
// (& < > " ' and control characters), and text that is not valid UTF-8 is repaired first, so an
// address or an engine message chosen by a hostile page can only ever show as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/web/result.h"

namespace vc::shell::gtk {

struct HtmlValue {
  std::string_view name;  // the placeholder's name, e.g. "address"
  std::string value;      // any text; escaped on the way in
};

enum class HtmlTemplateErrorKind {
  kMalformedPlaceholder,  // "{{" not followed by a name and "}}"
  kUnknownPlaceholder,    // a placeholder with no value
  kUnusedValue,           // a value that no placeholder asks for
};

struct HtmlTemplateError {
  HtmlTemplateErrorKind kind;
  std::string name;  // the placeholder's name, or the text near a malformed one
};

// e.g. "page placeholder `address` has no value". Names only, never values.
std::string html_template_error_text(const HtmlTemplateError& error);

// source with every placeholder replaced by its escaped value. Fails on a malformed or unknown
// placeholder and on an unused value, so a page and its caller cannot drift apart. Pure; any
// thread.
web::Result<std::string, HtmlTemplateError> render_html(std::string_view source,
                                                        const std::vector<HtmlValue>& values);

// text escaped for HTML element content and quoted attribute values; invalid UTF-8 is replaced
// by U+FFFD first.
std::string escape_html(std::string_view text);

}  // namespace vc::shell::gtk
