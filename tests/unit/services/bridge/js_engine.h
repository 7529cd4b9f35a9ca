// Runs JavaScript in JavaScriptCore, the web engine's own JavaScript engine, without a web view
// or a display: the unit tests use it to check that generated scripts are JavaScript that means
// what the native side intends (string literals read back, answer scripts call what they should).
#pragma once

#include <string>
#include <string_view>

#include <jsc/jsc.h>

#include "src/web/result.h"

namespace vc::services::bridge::testing {

// Evaluates code in context; the completion value as JSON.stringify gives it (or "undefined"),
// or the exception's message.
inline web::Result<std::string, std::string> evaluate_json(JSCContext* context,
                                                           std::string_view code) {
  g_autoptr(JSCValue) value =  // transfer full
      jsc_context_evaluate(context, code.data(), static_cast<gssize>(code.size()));
  if (JSCException* exception = jsc_context_get_exception(context)) {  // transfer none
    std::string message = jsc_exception_get_message(exception);
    jsc_context_clear_exception(context);
    return web::fail(message);
  }
  if (jsc_value_is_undefined(value)) return std::string("undefined");
  g_autofree char* json = jsc_value_to_json(value, 0);  // transfer full
  return std::string(json == nullptr ? "undefined" : json);
}

// Whether code parses as a script; the syntax error's message otherwise.
inline web::Result<void, std::string> check_syntax(JSCContext* context, std::string_view code) {
  JSCException* raw = nullptr;
  const JSCCheckSyntaxResult result =
      jsc_context_check_syntax(context, code.data(), static_cast<gssize>(code.size()),
                               JSC_CHECK_SYNTAX_MODE_SCRIPT, "test.js", 1, &raw);
  g_autoptr(JSCException) exception = raw;  // transfer full
  if (result == JSC_CHECK_SYNTAX_RESULT_SUCCESS) return web::Result<void, std::string>::ok();
  return web::fail(std::string(exception ? jsc_exception_get_message(exception) : "syntax error"));
}

}  // namespace vc::services::bridge::testing
