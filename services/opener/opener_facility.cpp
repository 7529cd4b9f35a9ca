#include "services/opener/opener_facility.h"

#include "services/dispatch/arguments.h"
#include "services/opener/embedded_opener_scripts.h"
#include "src/shell/bridge_names.h"
#include "src/shell/dispatch_error.h"
#include "src/shell/page_template.h"

namespace vc::services::opener {
namespace {

constexpr std::string_view kCommands[] = {"open_url", "open_path", "reveal_item_in_dir"};

// The page's texts besides the scope refusal (open_scope.h) and the OS error.
std::string named_program_text(std::string_view program) {
  return "Opening with " + std::string(program) + " is not available in this shell";
}

}  // namespace

web::Result<void, std::string> OpenerFacility::initialize(shell::Application& app) {
  return attach(app.context().permissions, app.os());
}

web::Result<void, std::string> OpenerFacility::attach(const context::PermissionTable& table,
                                                      shell::OsServices& os) {
  table_ = &table;
  os_ = &os;
  facility_scope_ = {};
  if (const context::Scope* scope = table.global_scope(name())) {
    return add_scope(*scope, facility_scope_);
  }
  return web::Result<void, std::string>::ok();
}

std::optional<shell::CommandKind> OpenerFacility::command_kind(std::string_view command) const {
  // Handing an address to the desktop starts or asks another process and may take a while: the
  // worker pool.
  return shell::listed_command_kind(kCommands, shell::CommandKind::kAsync, command);
}

void OpenerFacility::run_command(shell::Invocation invocation) {
  if (invocation.command == "open_url") return open_url(std::move(invocation));
  // Opening files and folders is never granted to a page.
  invocation.respond(shell::Answer::error(
      shell::dispatch_error_text(shell::DispatchError::kCommandUnavailable, invocation.command)));
}

std::vector<std::string> OpenerFacility::page_scripts() const {
  return {shell::render_facility_script(
      kLinkClickJs, {{"bridge_object", shell::bridge_names().bridge_object}})};
}

// Runs on a worker of the async pool: the desktop's answer may take a while.
void OpenerFacility::open_url(shell::Invocation invocation) const {
  auto url = read_argument(invocation.request.body, invocation.command, "url", web::read_string);
  if (!url) return invocation.respond(shell::Answer::error(url.error()));
  auto with = read_optional_argument(invocation.request.body, invocation.command, "with",
                                     web::read_string);
  if (!with) return invocation.respond(shell::Answer::error(with.error()));

  // 1. The scopes of the grants that admitted this call, then the facility-wide one.
  OpenScope scope;
  for (const context::Grant* grant : invocation.grants) {
    if (!grant->command_scope) continue;
    const context::Scope* granted = table_->command_scope(*grant->command_scope);
    if (!granted) continue;
    if (auto added = add_scope(*granted, scope); !added) {
      return invocation.respond(shell::Answer::error(added.error()));
    }
  }
  scope.allowed.insert(scope.allowed.end(), facility_scope_.allowed.begin(),
                       facility_scope_.allowed.end());
  scope.refused.insert(scope.refused.end(), facility_scope_.refused.begin(),
                       facility_scope_.refused.end());
  // 2.-4. Refused entries first, then allowed ones; the address is matched as received.
  if (!scope_admits(scope, *url, *with)) {
    return invocation.respond(shell::Answer::error(not_allowed_text(*url, *with)));
  }
  // NOTE: no entry of this shell's table admits a named program; should one ever do, the call is
  // refused here rather than quietly opened with the default handler instead.
  if (*with) {
    return invocation.respond(shell::Answer::error(named_program_text(**with)));
  }
  // 5. The same open as the navigation policy's external open, with the address unchanged.
  if (auto opened = os_->open_with_default_handler(*url); !opened) {
    return invocation.respond(shell::Answer::error(opened.error().text()));
  }
  // 6.
  invocation.respond(shell::Answer::null());
}

}  // namespace vc::services::opener
