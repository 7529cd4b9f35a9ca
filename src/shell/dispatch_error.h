// The errors a page call gets before any facility's own logic answers it: refused by the
// permission table, or naming a command or facility that does not exist. Their texts are what the
// page's promise rejects with, so they are built here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace vc::shell {

enum class DispatchError {
  kNotAllowed,        // the permission table grants the command to none of the page's grants
  kCommandNotFound,   // no such application command, or the facility has no such command
  kFacilityNotFound,  // no facility of that name is registered
  // The facility lists the command (so the permission table can name it) but this shell does
  // not carry it out.
  kCommandUnavailable,
};

// The page's text, with name the command as the page wrote it (or the command's name within its
// facility, or the facility's name for kFacilityNotFound): "Command <name> not allowed by ACL",
// "Command <name> not found", "plugin <name> not found", "Command <name> is not available in
// this shell".
std::string dispatch_error_text(DispatchError error, std::string_view name);

}  // namespace vc::shell
