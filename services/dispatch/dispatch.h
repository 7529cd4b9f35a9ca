// Dispatch: where every page call ends. Checks that the call comes from a page the shell prepared
// (the invoke key), decides whether the calling page is local or remote, looks the command up in
// the permission table, refuses what the table does not grant, and hands the rest to the facility
// that owns the command: inside dispatch for synchronous commands, on the worker pool for
// asynchronous ones.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "src/context/permission_table.h"
#include "src/shell/facility.h"
#include "src/shell/ipc.h"
#include "src/shell/window.h"

namespace vc::services {

struct DispatchSettings {
  std::string invoke_key;  // the process's key; compared byte for byte
  // Addresses whose pages are the application's own (local): an origin with the same scheme,
  // host and port is local. Only addresses that nothing but the shell can serve belong here: on
  // WebKitGTK the shell's own registered scheme ("ipc://localhost"). A network address never
  // does, loopback names included: any local process can answer "http://cove.localhost:PORT".
  std::vector<std::string> local_addresses;
  // The command exempt from the permission check, answered by the channel facility.
  std::string channel_fetch_command;
  // Runs a task on the worker pool of asynchronous commands.
  std::function<void(std::function<void()>)> run_async;
};

class Dispatcher {
 public:
  // table and facilities must outlive the dispatcher.
  Dispatcher(DispatchSettings settings, const context::PermissionTable& table,
             const shell::FacilityRegistry& facilities);

  // Dispatches one call from view's page. UI thread. Answers through respond at most once (never
  // for a call whose invoke key does not match), possibly later and from a worker thread.
  void dispatch(shell::CallRequest request, std::shared_ptr<shell::WebViewHandle> view,
                shell::Responder respond) const;

  // True when origin is one of the application's own addresses.
  bool is_local(const web::Url& origin) const;

 private:
  // The diagnostic for a call with a foreign invoke key: once per page (web view and document).
  void report_foreign_key(const shell::CallRequest& request) const;
  // The table's grants for the call, through a small cache: the table never changes, a page calls
  // the same few commands from the same address, and matching an origin pattern runs a regular
  // expression per URL component. Bounded, so a page that cycles through commands or addresses
  // only empties it.
  std::vector<const context::Grant*> matching_grants(const shell::CallRequest& request,
                                                     bool local) const;

  // Command, sender address, window label, web view label.
  using GrantKey = std::tuple<std::string, std::string, std::string, std::string>;
  static constexpr size_t kMaxCachedGrants = 64;
  static constexpr size_t kMaxCachedKeyBytes = 4096;

  DispatchSettings settings_;
  std::vector<web::Url> local_addresses_;  // settings_.local_addresses, parsed once
  const context::PermissionTable& table_;
  const shell::FacilityRegistry& facilities_;
  mutable std::mutex foreign_key_mutex_;
  mutable std::optional<std::pair<std::string, uint64_t>> foreign_key_page_;
  mutable std::mutex grant_cache_mutex_;
  mutable std::map<GrantKey, std::vector<const context::Grant*>, std::less<>> grant_cache_;
};

}  // namespace vc::services
