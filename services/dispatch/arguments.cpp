/*
 * Looks up named arguments in a call's body and builds the error texts for those that cannot be
 * used. The read templates in the header call require_argument or find_argument first, then
 * convert the value found.
 */
#include "services/dispatch/arguments.h"

namespace vc::services {
namespace {

// For the command "open" and the key "url" this gives "invalid args `url` for command `open`: ".
std::string prefix(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

}  // namespace

std::string missing_argument_text(std::string_view command, std::string_view key) {
  return prefix(command, key) + "command " + std::string(command) + " missing required key " +
         std::string(key);
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
  return prefix(command, key) + "command " + std::string(command) + " expected a value for key " +
         std::string(key) + " but the IPC call used a bytes payload";
}

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view description) {
  return prefix(command, key) + std::string(description);
}

std::string unnamed_argument_text(std::string_view command) {
  return "command " + std::string(command) + " has an argument with no name with a non-optional value";
}

web::Result<const web::Json*, std::string> require_argument(const shell::CallBody& body,
                                                            std::string_view command,
                                                            std::string_view key) {
  // Tested before the body, so an unnamed argument gets its own text even with a bytes payload.
  if (key.empty()) return web::fail(unnamed_argument_text(command));
  const auto* json = std::get_if<web::Json>(&body);
  if (!json) return web::fail(bytes_payload_text(command, key));
  // A member that is present but null counts as found here, and the reader decides whether null is
  // acceptable. The pointer refers into body and must not outlive it.
  const web::Json* value = web::find_member(*json, key);
  if (!value) return web::fail(missing_argument_text(command, key));
  return value;
}

const web::Json* find_argument(const shell::CallBody& body, std::string_view key) {
  const auto* json = std::get_if<web::Json>(&body);
  if (!json) return nullptr;
  const web::Json* value = web::find_member(*json, key);
  // Null is folded into absence, unlike in require_argument.
  return value && !value->is_null() ? value : nullptr;
}

}  // namespace vc::services
