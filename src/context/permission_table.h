// The permission table: which native commands a page may call, from which origins and in which
// window, and the scopes that go with them. It is the resolved form of the shell's one capability,
// "default" (config/capabilities/default.json, embedded at build time), built once with the
// application context.
//
// Identifier forms:
//   facility            "core:event", "core:window" (built in); "oauth", "opener" (services)
//   permission          facility ":" name, e.g. "core:window:allow-set-focus"; a set the
//                       application declares itself has no facility prefix ("shell-ipc")
//   command             "plugin:" facility-without-"core:" "|" command, e.g. "plugin:window|set_focus"
//
// Threads: the table is immutable after creation and only read. Every member function is const
// and touches no shared mutable state (the URL patterns and globs are immutable too), so any
// number of threads may consult one table at once without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/web/glob.h"
#include "src/web/json_reader.h"
#include "src/web/result.h"
#include "src/web/url.h"
#include "src/web/url_pattern.h"

namespace vc::context {

// A scope value: null, boolean, number, text, list or map (maps keep their keys in key order).
using ScopeValue = web::Json;

struct Scope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// A remote origin pattern: the parsed URL pattern and the text it was read from.
struct OriginPattern {
  web::UrlPattern pattern;
  std::string text;
};

// Where a granted page may run: the application's own pages (local) or a remote origin.
struct ExecutionContext {
  std::optional<OriginPattern> remote;  // nullopt: local
  bool is_local() const { return !remote; }
};

struct Grant {
  ExecutionContext context;
  std::vector<web::Glob> window_labels;
  std::vector<web::Glob> webview_labels;
  std::optional<uint64_t> command_scope;
};

// One permission of the catalogue (descriptions are not carried).
struct Permission {
  std::string identifier;  // the name within its facility, e.g. "allow-open-url"
  std::vector<std::string> allowed_commands = {};
  std::vector<std::string> denied_commands = {};
  std::optional<std::vector<ScopeValue>> scope_allow = std::nullopt;
  std::optional<std::vector<ScopeValue>> scope_deny = std::nullopt;
  std::optional<std::vector<std::string>> platforms = std::nullopt;
  std::optional<std::string> version = std::nullopt;
};

// A named list of permissions. Members of a facility's set are names within that facility; members
// of the application's own sets are full permission identifiers.
struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
};

struct FacilityPermissions {
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;
  std::optional<PermissionSet> default_set;
};

// The commands our own layer implements for the built-in facilities "core:event" and
// "core:window". The catalogue holds one "allow-" and one "deny-" permission for each.
inline constexpr std::string_view kEventCommands[] = {"listen", "unlisten", "emit", "emit_to"};
inline constexpr std::string_view kWindowCommands[] = {
    "set_focus", "minimize", "close", "destroy", "start_dragging", "internal_toggle_maximize"};

// The facility key under which the application's own permission sets are kept.
inline constexpr std::string_view kAppAclKey = "__app-acl__";

// Who is calling: a local page or a remote page with its parsed address, and the labels of the
// window and web view it runs in.
struct Caller {
  std::optional<web::Url> remote_origin;  // nullopt: a page served by the application itself
  std::string_view window_label;
  std::string_view webview_label;
};

enum class PermissionErrorKind {
  kInvalidCapability,     // the capability text is not JSON of the expected shape
  kUnknownPermission,     // the capability names a permission the catalogue does not have
  kInvalidOriginPattern,  // an origin pattern is not a URL pattern constructor string
  kInvalidLabelPattern,   // a window or web view label pattern is not a glob
};

struct PermissionError {
  PermissionErrorKind kind;
  std::string detail;  // the offending value and the reason
};

// The text of an error, e.g. `invalid origin pattern "https://(": ...`.
std::string permission_error_text(const PermissionError& error);

class PermissionTable {
 public:
  using GrantTable = std::map<std::string, std::vector<Grant>, std::less<>>;

  // Resolves a capability (JSON text; "{domain}" in origin patterns stands for product_domain)
  // against the built-in permission catalogue. Fails on bad JSON, an unknown permission or a
  // pattern that does not parse; never returns a partial table.
  static web::Result<PermissionTable, PermissionError> resolve(std::string_view capability_json,
                                                               std::string_view product_domain);
  // The compiled-in capability "default" with the configured product domain.
  static web::Result<PermissionTable, PermissionError> resolve_default();

  // The grants of a command (exact identifier text), in order; nullopt when it is not granted.
  std::optional<std::span<const Grant>> grants_for(std::string_view command) const;
  // The same on the denial table.
  std::optional<std::span<const Grant>> denial_for(std::string_view command) const;
  // The global scope of a facility ("opener"), or nullptr.
  const Scope* global_scope(std::string_view facility) const;
  // A command scope by number, or nullptr.
  const Scope* command_scope(uint64_t number) const;

  // The grants of command that admit caller, in order. Empty when a denial matches the caller or
  // no grant does: the call must be refused.
  std::vector<const Grant*> matching_grants(std::string_view command, const Caller& caller) const;

  const GrantTable& grants() const { return grants_; }
  const GrantTable& denials() const { return denials_; }
  const std::map<uint64_t, Scope>& command_scopes() const { return command_scopes_; }
  const std::map<std::string, Scope, std::less<>>& global_scopes() const { return global_scopes_; }
  const std::map<std::string, FacilityPermissions, std::less<>>& catalogue() const {
    return catalogue_;
  }

 private:
  GrantTable grants_;
  GrantTable denials_;
  std::map<uint64_t, Scope> command_scopes_;
  std::map<std::string, Scope, std::less<>> global_scopes_;
  std::map<std::string, FacilityPermissions, std::less<>> catalogue_;
};

// Whether grant admits caller: the execution context matches (local with local; remote when the
// caller's address matches the origin pattern) and a window label glob matches the window label
// or a web view label glob matches the web view label.
bool grant_admits(const Grant& grant, const Caller& caller);

}  // namespace vc::context
