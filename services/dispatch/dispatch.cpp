#include "services/dispatch/dispatch.h"

#include <algorithm>
#include <cstdio>

#include "src/shell/dispatch_error.h"
#include "src/web/json_string_literal.h"

namespace vc::services {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

struct CommandName {
  bool is_facility_command = false;
  std::string facility;  // facility commands only
  std::string command;   // facility commands only; may be empty
};

// "plugin:{facility}|{command}[|...]"; anything else is an application command.
CommandName split_identifier(std::string_view identifier) {
  CommandName name;
  if (!identifier.starts_with(kPluginPrefix)) return name;
  name.is_facility_command = true;
  std::string_view rest = identifier.substr(kPluginPrefix.size());
  const size_t bar = rest.find('|');
  if (bar == std::string_view::npos) {
    name.facility = std::string(rest);
    return name;
  }
  name.facility = std::string(rest.substr(0, bar));
  std::string_view command = rest.substr(bar + 1);
  name.command = std::string(command.substr(0, command.find('|')));
  return name;
}

// Same scheme, host and port: a loopback server on another port of the same name is another
// origin.
bool same_origin(const web::Url& origin, const web::Url& address) {
  return origin.scheme == address.scheme && origin.hostname() == address.hostname() &&
         origin.port == address.port;
}

}  // namespace

Dispatcher::Dispatcher(DispatchSettings settings, const context::PermissionTable& table,
                       const shell::FacilityRegistry& facilities)
    : settings_(std::move(settings)), table_(table), facilities_(facilities) {
  for (const std::string& text : settings_.local_addresses) {
    if (auto address = web::parse_url(text)) local_addresses_.push_back(std::move(address).value());
  }
}

bool Dispatcher::is_local(const web::Url& origin) const {
  return std::any_of(local_addresses_.begin(), local_addresses_.end(),
                     [&](const web::Url& address) { return same_origin(origin, address); });
}

void Dispatcher::report_foreign_key(const shell::CallRequest& request) const {
  // One line per page: a page that floods the bridge with foreign keys cannot flood the log too.
  {
    std::lock_guard lock(foreign_key_mutex_);
    const std::pair<std::string, uint64_t> page{request.webview_label, request.document};
    if (foreign_key_page_ == page) return;
    foreign_key_page_ = page;
  }
  // The command is the page's text: quoted as a JSON string, it cannot break the line.
  std::fprintf(stderr,
               "dropped a call of %s: the invoke key did not match (further such calls from "
               "this page are dropped without a line)\n",
               web::json_string_literal(request.command).c_str());
}

std::vector<const context::Grant*> Dispatcher::matching_grants(const shell::CallRequest& request,
                                                               bool local) const {
  const context::Caller caller{local ? std::nullopt : std::optional<web::Url>(request.origin),
                               request.window_label, request.webview_label};
  const std::string address = request.origin.href();
  // The command and the address are the page's: a key too long to be a real caller's is not
  // kept, so a page cannot make the cache hold its megabytes.
  if (request.command.size() + address.size() > kMaxCachedKeyBytes) {
    return table_.matching_grants(request.command, caller);
  }
  const auto key = std::forward_as_tuple(request.command, address, request.window_label,
                                         request.webview_label);
  {
    std::lock_guard lock(grant_cache_mutex_);
    if (auto found = grant_cache_.find(key); found != grant_cache_.end()) return found->second;
  }
  std::vector<const context::Grant*> grants = table_.matching_grants(request.command, caller);
  std::lock_guard lock(grant_cache_mutex_);
  if (grant_cache_.size() >= kMaxCachedGrants) grant_cache_.clear();
  grant_cache_.emplace(key, grants);
  return grants;
}

void Dispatcher::dispatch(shell::CallRequest request, std::shared_ptr<shell::WebViewHandle> view,
                          shell::Responder respond) const {
  // 1. Only pages that received the bridge know the key. A mismatch is dropped without an answer;
  // the diagnostic names the command, never either key.
  if (request.invoke_key != settings_.invoke_key) {
    report_foreign_key(request);
    return;
  }
  // 2.-3. Local or remote, then the grants that admit this page and window.
  const bool local = is_local(request.origin);
  std::vector<const context::Grant*> grants = matching_grants(request, local);
  // 4.-5. The channel fetch is exempt; an application command from a local page is too, since
  // the table declares no application-level commands.
  const CommandName name = split_identifier(request.command);
  const bool exempt = request.command == settings_.channel_fetch_command ||
                      (!name.is_facility_command && local);
  if (grants.empty() && !exempt) {
    respond(shell::Answer::error(
        shell::dispatch_error_text(shell::DispatchError::kNotAllowed, request.command)));
    return;
  }
  // 7. The shell defines no application commands.
  if (!name.is_facility_command) {
    respond(shell::Answer::error(
        shell::dispatch_error_text(shell::DispatchError::kCommandNotFound, request.command)));
    return;
  }
  // 6. The facility, in registration order.
  shell::Facility* facility = facilities_.find(name.facility);
  if (!facility) {
    respond(shell::Answer::error(
        shell::dispatch_error_text(shell::DispatchError::kFacilityNotFound, name.facility)));
    return;
  }
  const std::optional<shell::CommandKind> kind = facility->command_kind(name.command);
  if (!kind) {
    respond(shell::Answer::error(
        shell::dispatch_error_text(shell::DispatchError::kCommandNotFound, name.command)));
    return;
  }
  shell::Invocation invocation{name.command, std::move(request), std::move(grants),
                               std::move(view), std::move(respond)};
  if (*kind == shell::CommandKind::kSync) {
    facility->run_command(std::move(invocation));
    return;
  }
  // The facility outlives the pool's tasks: both belong to the application, and the pool runs
  // what it has queued before it goes away.
  settings_.run_async([facility, invocation = std::move(invocation)]() mutable {
    facility->run_command(std::move(invocation));
  });
}

}  // namespace vc::services
