// Filling native values into page scripts: the one way native values enter a script. A script
// names each value as a placeholder written as a JavaScript string literal, "{{name}}" (name:
// lower-case letters and "_"), so the file stays valid JavaScript that tools can check; rendering
// replaces the whole literal, quotes included, with the value: a text as a JSON string literal
// (web::json_string_literal), a JSON value as JSON text (non-ASCII escaped), which is also a
// JavaScript expression. Nothing else in the script changes, so no value can end a literal or
// add code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::shell {

struct TemplateValue {
  std::string_view name;  // the placeholder's name, e.g. "invoke_key"
  std::string value;      // any text; it is JSON-escaped on the way in
  // Set by json(): value is JSON text this process serialised, written as it is.
  bool is_json = false;

  // A JSON value (a number, an object, a list...) rather than a text.
  static TemplateValue json(std::string_view name, const web::Json& value);
};

enum class TemplateErrorKind {
  kMalformedPlaceholder,  // "{{" that does not open a quoted "{{name}}" placeholder
  kUnknownPlaceholder,    // a placeholder with no value
  kUnusedValue,           // a value that no placeholder asks for
};

struct TemplateError {
  TemplateErrorKind kind;
  std::string name;  // the placeholder's name (or, for kMalformedPlaceholder, the text near it)
};

// e.g. "page script placeholder `invoke_key` has no value". Names only, never values.
std::string template_error_text(const TemplateError& error);

// source with every placeholder replaced. Fails on a malformed or unknown placeholder and on a
// value that is not used, so a script and its caller cannot drift apart silently. Pure; any
// thread.
web::Result<std::string, TemplateError> render_script(std::string_view source,
                                                      const std::vector<TemplateValue>& values);

// A facility's page script rendered with the rules above. A script that does not render is a
// build defect (its placeholders and the caller's values disagree): the process ends with the
// template error's text.
std::string render_facility_script(std::string_view source,
                                   const std::vector<TemplateValue>& values);

}  // namespace vc::shell
