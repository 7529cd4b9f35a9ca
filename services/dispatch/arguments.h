// Reading a command's named arguments out of a call's body, with the error texts the page sees:
//
//   invalid args `{key}` for command `{command}`: command {command} missing required key {key}
//   invalid args `{key}` for command `{command}`: command {command} expected a value for key
//       {key} but the IPC call used a bytes payload
//   invalid args `{key}` for command `{command}`: {the JSON reader's description}
//   command {command} has an argument with no name with a non-optional value
//
// Usage, in the order the command lists its arguments:
//   auto url = read_argument(call.request.body, call.command, "url", web::read_string);
//   if (!url) return call.respond(shell::Answer::error(url.error()));
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "src/shell/ipc.h"
#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::services {

// The texts above, for readers that check an argument's shape themselves.
std::string missing_argument_text(std::string_view command, std::string_view key);
std::string bytes_payload_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view description);
std::string unnamed_argument_text(std::string_view command);

// The value of a required argument: member key of a JSON object body. A missing member, a body
// that is not an object, or a bytes body is an error.
web::Result<const web::Json*, std::string> require_argument(const shell::CallBody& body,
                                                            std::string_view command,
                                                            std::string_view key);

// The value of an optional argument, or nullptr when it is absent or null (a bytes body has no
// members, so it is absent there too).
const web::Json* find_argument(const shell::CallBody& body, std::string_view key);

// A required argument read with read (a web::read_* function or one of the same shape).
template <class Read>
auto read_argument(const shell::CallBody& body, std::string_view command, std::string_view key,
                   Read read) -> web::Result<std::decay_t<decltype(read(web::Json()).value())>,
                                             std::string> {
  auto value = require_argument(body, command, key);
  if (!value) return web::fail(std::move(value).error());
  auto read_value = read(**value);
  if (!read_value) {
    return web::fail(
        invalid_argument_text(command, key, web::json_error_text(read_value.error())));
  }
  return std::move(read_value).value();
}

// An optional argument: nullopt when absent or null, else read as above.
template <class Read>
auto read_optional_argument(const shell::CallBody& body, std::string_view command,
                            std::string_view key, Read read)
    -> web::Result<std::optional<std::decay_t<decltype(read(web::Json()).value())>>,
                   std::string> {
  using T = std::decay_t<decltype(read(web::Json()).value())>;
  const web::Json* value = find_argument(body, key);
  if (!value) return std::optional<T>();
  auto read_value = read(*value);
  if (!read_value) {
    return web::fail(
        invalid_argument_text(command, key, web::json_error_text(read_value.error())));
  }
  return std::optional<T>(std::move(read_value).value());
}

}  // namespace vc::services
