// Filling native values into the shell's own pages and page scripts: the one renderer, with an
// escaper for each kind of output.
//
// A source names each value as a placeholder, "{{name}}" (name: lower-case letters and "_"). How
// the placeholder sits in the source and how its value is written depend on the output:
// - HTML (kHtmlEscaper): a bare "{{name}}" in element text or inside a quoted attribute, never
//   inside a script or style element. The value is HTML-escaped (& < > " ' and control
//   characters as references), ill-formed UTF-8 repaired first, so text chosen by a hostile page
//   can only ever show as text.
// - JavaScript (kJavaScriptEscaper): a placeholder written as a JavaScript string literal,
//   "\"{{name}}\"", so the file stays valid JavaScript that tools can check; the whole literal,
//   quotes included, is replaced by the value: a text as a JSON string literal
//   (web::json_string_literal), a JSON value as JSON text (non-ASCII escaped), which is also a
//   JavaScript expression. Nothing else in the script changes, so no value can end a literal or
//   add code.
// Every placeholder must have a value and every value a placeholder, so a source and its caller
// cannot drift apart silently.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::shell {

struct TemplateValue {
  std::string_view name;  // the placeholder's name, e.g. "invoke_key"
  std::string value;      // any text; escaped on the way in
  // Set by json(): value is JSON text this process serialised. The JavaScript escaper writes it
  // as it is; the HTML escaper escapes it like any text.
  bool is_json = false;

  // A JSON value (a number, an object, a list...) rather than a text.
  static TemplateValue json(std::string_view name, const web::Json& value);
};

enum class TemplateErrorKind {
  kMalformedPlaceholder,  // "{{" that does not open a placeholder of the output's form
  kUnknownPlaceholder,    // a placeholder with no value
  kUnusedValue,           // a value that no placeholder asks for
};

struct TemplateError {
  TemplateErrorKind kind;
  std::string name;  // the placeholder's name (or, for kMalformedPlaceholder, the text near it)
  std::string_view subject = "page";  // the escaper's subject: what the source is
};

// e.g. "page script placeholder `invoke_key` has no value", "page value `address` is not used".
// Names only, never values.
std::string template_error_text(const TemplateError& error);

// How one kind of output takes its values.
struct TemplateEscaper {
  std::string_view subject;  // what a source of this kind is, in error texts: "page script"
  // Whether a placeholder is a JavaScript string literal, "\"{{name}}\"", replaced quotes and all;
  // otherwise it is the bare "{{name}}".
  bool quoted_placeholder;
  std::string (*escape)(const TemplateValue& value);
};

extern const TemplateEscaper kHtmlEscaper;        // HTML element text and quoted attributes
extern const TemplateEscaper kJavaScriptEscaper;  // JavaScript string literals and JSON values

// source with every placeholder replaced by its value, written by escaper. Fails on a malformed
// or unknown placeholder and on a value that is not used. Pure; any thread.
web::Result<std::string, TemplateError> render_template(std::string_view source,
                                                        const std::vector<TemplateValue>& values,
                                                        const TemplateEscaper& escaper);

// render_template with kHtmlEscaper, for the shell's own HTML pages.
web::Result<std::string, TemplateError> render_html(std::string_view source,
                                                    const std::vector<TemplateValue>& values);

// render_template with kJavaScriptEscaper, for page scripts.
web::Result<std::string, TemplateError> render_script(std::string_view source,
                                                      const std::vector<TemplateValue>& values);

// A page script of the shell's own rendered with render_script. A script that does not render is
// a build defect (its placeholders and the caller's values disagree): the process ends with the
// template error's text.
std::string render_facility_script(std::string_view source,
                                   const std::vector<TemplateValue>& values);

// text escaped for HTML element content and quoted attribute values; ill-formed UTF-8 (and NUL)
// is replaced by U+FFFD first.
std::string escape_html(std::string_view text);

}  // namespace vc::shell
