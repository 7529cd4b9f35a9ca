/*
 * Resolves one capability, given as JSON text, into maps from command identifiers to grants and
 * denials, and then answers whether a caller may run a command. Resolution first fills a catalogue
 * of facilities, then reads the execution contexts and label globs, then expands each permission
 * identifier against the catalogue and writes one grant per command and context. Scopes go into
 * separate maps, which grants refer to by number or callers look up by facility. Queries only read
 * these maps, and matching_grants consults the denials before the grants.
 */
#include "src/context/permission_table.h"

#include <algorithm>
#include <utility>

#include "config/default_capability.h"
#include "config/product.h"

namespace vc::context {
namespace {

// The placeholder for the product domain in the capability's origin patterns.
constexpr std::string_view kDomainPlaceholder = "{domain}";

// Permission sets may name other sets; this bounds the nesting so a cycle fails instead of looping.
constexpr int kMaxSetDepth = 8;

// Permission names use hyphens where commands use underscores: "allow-" and "set_focus" give
// "allow-set-focus". The command lists keep the underscore form, which command_identifier later
// copies unchanged.
std::string permission_name(std::string_view prefix, std::string_view command) {
  std::string name(prefix);
  for (char c : command) name += c == '_' ? '-' : c;
  return name;
}

Permission allowing(std::string_view command) {
  return Permission{.identifier = permission_name("allow-", command),
                    .allowed_commands = {std::string(command)}};
}

Permission denying(std::string_view command) {
  return Permission{.identifier = permission_name("deny-", command),
                    .denied_commands = {std::string(command)}};
}

// The key is copied out before the permission is moved into the map. emplace leaves an existing
// entry alone, so a second permission with the same identifier in one facility is dropped.
void add(FacilityPermissions& facility, Permission permission) {
  std::string key = permission.identifier;
  facility.permissions.emplace(std::move(key), std::move(permission));
}

// One "allow-" and one "deny-" permission per command; the default set allows every command.
FacilityPermissions built_in_facility(std::span<const std::string_view> commands) {
  FacilityPermissions facility;
  PermissionSet defaults{.identifier = "default", .permissions = {}};
  for (std::string_view command : commands) {
    add(facility, allowing(command));
    add(facility, denying(command));
    defaults.permissions.push_back(permission_name("allow-", command));
  }
  facility.default_set = std::move(defaults);
  return facility;
}

// There is no default set here, so "oauth:default" fails in expand as an unknown permission; a
// capability must name "oauth:allow-start" and "oauth:allow-cancel" themselves.
FacilityPermissions oauth_facility() {
  FacilityPermissions facility;
  for (std::string_view command : {"cancel", "start"}) {
    add(facility, allowing(command));
    add(facility, denying(command));
  }
  return facility;
}

FacilityPermissions opener_facility() {
  FacilityPermissions facility;
  std::vector<ScopeValue> urls;
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    urls.push_back(ScopeValue{{"url", url}});
  }
  // This permission names no command, so resolve puts its four URL entries into the global scope
  // of "opener" instead of a numbered command scope.
  add(facility, Permission{.identifier = "allow-default-urls", .scope_allow = std::move(urls)});
  for (std::string_view command : {"open_path", "open_url", "reveal_item_in_dir"}) {
    add(facility, allowing(command));
    add(facility, denying(command));
  }
  facility.default_set = PermissionSet{
      .identifier = "default",
      .permissions = {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}};
  return facility;
}

FacilityPermissions core_facility() {
  FacilityPermissions facility;
  facility.default_set = PermissionSet{
      .identifier = "default",
      .permissions = {"core:path:default", "core:event:default", "core:window:default",
                      "core:webview:default", "core:app:default", "core:image:default",
                      "core:resources:default", "core:menu:default", "core:tray:default"}};
  return facility;
}

PermissionError capability_error(std::string detail) {
  return PermissionError{PermissionErrorKind::kInvalidCapability, std::move(detail)};
}

web::Result<std::vector<std::string>, PermissionError> read_strings(const web::Json& object,
                                                                    std::string_view name) {
  auto member = web::require_member(object, name);
  if (!member) return web::fail(capability_error(web::json_error_text(member.error())));
  const web::Json& list = *member.value();
  if (!list.is_array()) {
    return web::fail(capability_error(
        "`" + std::string(name) + "`: " +
        web::json_error_text(web::invalid_type(list, "a sequence of strings"))));
  }
  std::vector<std::string> texts;
  for (const web::Json& item : list) {
    auto text = web::read_string(item);
    if (!text) {
      return web::fail(capability_error("`" + std::string(name) +
                                        "`: " + web::json_error_text(text.error())));
    }
    texts.push_back(std::move(text).value());
  }
  return texts;
}

std::string with_domain(std::string text, std::string_view domain) {
  // The search resumes after the inserted domain, so a domain that itself held the placeholder
  // could not loop forever. With "x{domain}y" and "abc", the match at 1 gives "xabcy" and the
  // search goes on from 4.
  for (size_t at = text.find(kDomainPlaceholder); at != std::string::npos;
       at = text.find(kDomainPlaceholder, at + domain.size())) {
    text.replace(at, kDomainPlaceholder.size(), domain);
  }
  return text;
}

// Parses a constructor string and widens it so that the pattern accepts any path, query and
// fragment unless it names them: an absent or empty search or hash, and an absent, empty or "/"
// pathname, become "*".
web::Result<OriginPattern, PermissionError> read_origin_pattern(std::string text) {
  // This holds text by reference, so text must not be moved away before the last call; the move
  // waits for the final return.
  auto invalid = [&](const web::UrlPatternError& error) {
    return PermissionError{PermissionErrorKind::kInvalidOriginPattern,
                           "\"" + text + "\": " + error.message};
  };
  auto init = web::parse_constructor_string(text);
  if (!init) return web::fail(invalid(init.error()));
  web::UrlPatternInit widened = std::move(init).value();
  auto widen = [](std::optional<std::string>& component, bool slash_too) {
    if (!component || component->empty() || (slash_too && *component == "/")) component = "*";
  };
  widen(widened.search, false);
  widen(widened.hash, false);
  // Only the pathname treats "/" as unnamed. A pathname such as "/app" is kept and goes on
  // limiting the pattern.
  widen(widened.pathname, true);
  auto pattern = web::UrlPattern::create(widened);
  if (!pattern) return web::fail(invalid(pattern.error()));
  return OriginPattern{std::move(pattern).value(), std::move(text)};
}

web::Result<std::vector<web::Glob>, PermissionError> read_label_globs(
    const std::vector<std::string>& patterns) {
  // An empty list compiles to no globs, and grant_admits then finds no match in it; it does not
  // mean any label.
  std::vector<web::Glob> globs;
  for (const std::string& pattern : patterns) {
    auto glob = web::Glob::compile(pattern);
    if (!glob) {
      return web::fail(PermissionError{
          PermissionErrorKind::kInvalidLabelPattern,
          "\"" + pattern + "\": " + std::string(web::glob_error_text(glob.error()))});
    }
    globs.push_back(std::move(glob).value());
  }
  return globs;
}

// The command identifier of a facility's command: "plugin:", the facility without "core:", "|",
// the command.
std::string command_identifier(std::string_view facility, std::string_view command) {
  // Facilities must stay distinct once the prefix is gone: "core:opener" would produce the same
  // identifiers as "opener", and their grants would share one list.
  constexpr std::string_view kCorePrefix = "core:";
  if (facility.starts_with(kCorePrefix)) facility.remove_prefix(kCorePrefix.size());
  std::string identifier = "plugin:";
  identifier += facility;
  identifier += '|';
  identifier += command;
  return identifier;
}

// Points at a permission inside the catalogue, so the catalogue must outlive it and keep the
// entry. The facility name travels along because it forms the command identifier and selects the
// global scope.
struct ResolvedPermission {
  std::string facility;
  const Permission* permission;
};

using Catalogue = std::map<std::string, FacilityPermissions, std::less<>>;

// Expands a permission identifier (or set) into the permissions it stands for, in order. A name
// without a colon is one of the application's own sets; a set member without a colon is a name
// within the set's facility.
web::Result<void, PermissionError> expand(const Catalogue& catalogue, std::string_view identifier,
                                          std::string_view within_facility, int depth,
                                          std::vector<ResolvedPermission>& out) {
  auto unknown = [&](std::string why) {
    return PermissionError{PermissionErrorKind::kUnknownPermission,
                           "\"" + std::string(identifier) + "\": " + why};
  };
  // The capability's own names start at depth 0, so depths 0 to 8 are accepted and 9 fails. A set
  // that names itself by its full identifier therefore ends in an error after nine expansions.
  if (depth > kMaxSetDepth) return web::fail(unknown("permission sets nested too deeply"));

  std::string facility_name;
  std::string name;
  // The last colon is used because facility names can hold one: "core:window:allow-set-focus"
  // splits into "core:window" and "allow-set-focus". With the first colon the facility would be
  // "core".
  size_t colon = identifier.rfind(':');
  if (colon == std::string_view::npos) {
    facility_name = within_facility.empty() ? kAppAclKey : within_facility;
    name = identifier;
  } else {
    facility_name = identifier.substr(0, colon);
    name = identifier.substr(colon + 1);
  }
  auto facility = catalogue.find(facility_name);
  if (facility == catalogue.end()) return web::fail(unknown("no facility " + facility_name));

  const FacilityPermissions& entry = facility->second;
  // A permission is looked for before a set, and the named sets before the default set, so on
  // equal names the earlier kind wins.
  if (auto permission = entry.permissions.find(name); permission != entry.permissions.end()) {
    out.push_back(ResolvedPermission{facility_name, &permission->second});
    return web::Result<void, PermissionError>::ok();
  }
  const PermissionSet* set = nullptr;
  if (auto found = entry.sets.find(name); found != entry.sets.end()) {
    set = &found->second;
  } else if (entry.default_set && entry.default_set->identifier == name) {
    set = &*entry.default_set;
  }
  if (!set) return web::fail(unknown("no such permission or set in " + facility_name));
  // The application's own sets hold full identifiers; a facility's sets hold its own names.
  std::string_view member_facility = facility_name == kAppAclKey ? "" : facility_name;
  // Members are expanded depth first in list order. Nothing removes duplicates, so a permission
  // reached through two sets is appended twice and yields its grants twice. On failure out keeps
  // what was already appended, which resolve discards by returning.
  for (const std::string& member : set->permissions) {
    auto expanded = expand(catalogue, member, member_facility, depth + 1, out);
    if (!expanded) return expanded;
  }
  return web::Result<void, PermissionError>::ok();
}

void append_all(std::vector<ScopeValue>& to, const std::optional<std::vector<ScopeValue>>& from) {
  if (from) to.insert(to.end(), from->begin(), from->end());
}

}  // namespace

std::string permission_error_text(const PermissionError& error) {
  switch (error.kind) {
    case PermissionErrorKind::kInvalidCapability: return "invalid capability: " + error.detail;
    case PermissionErrorKind::kUnknownPermission: return "unknown permission " + error.detail;
    case PermissionErrorKind::kInvalidOriginPattern:
      return "invalid origin pattern " + error.detail;
    case PermissionErrorKind::kInvalidLabelPattern: return "invalid label pattern " + error.detail;
  }
  return error.detail;
}

// Each failing step returns at once and drops the local table. The catalogue has to be complete
// before the permissions are expanded, because the expanded list holds pointers into it, and the
// contexts and globs have to be read before the grants that copy them are written.
web::Result<PermissionTable, PermissionError> PermissionTable::resolve(
    std::string_view capability_json, std::string_view product_domain) {
  auto parsed = web::parse_json(capability_json);
  if (!parsed) return web::fail(capability_error(web::json_error_text(parsed.error())));
  const web::Json& capability = parsed.value();
  if (!capability.is_object()) {
    return web::fail(capability_error(
        web::json_error_text(web::invalid_type(capability, "struct Capability"))));
  }

  PermissionTable table;
  table.catalogue_.emplace("core", core_facility());
  table.catalogue_.emplace("core:event", built_in_facility(kEventCommands));
  table.catalogue_.emplace("core:window", built_in_facility(kWindowCommands));
  table.catalogue_.emplace("oauth", oauth_facility());
  table.catalogue_.emplace("opener", opener_facility());

  // The application's own permission sets.
  FacilityPermissions app_acl;
  if (const web::Json* sets = web::find_member(capability, kAppAclKey)) {
    if (!sets->is_object()) {
      return web::fail(capability_error(
          web::json_error_text(web::invalid_type(*sets, "a map of permission sets"))));
    }
    for (const auto& [set_name, members] : sets->items()) {
      auto permissions = read_strings(*sets, set_name);
      if (!permissions) return web::fail(permissions.error());
      app_acl.sets.emplace(set_name, PermissionSet{set_name, std::move(permissions).value()});
    }
  }
  // Entered even when the capability declares no sets, so a name without a colon is then reported
  // as a missing permission or set and not as a missing facility.
  table.catalogue_.emplace(std::string(kAppAclKey), std::move(app_acl));

  // The execution contexts, in order: local first when granted, then each remote origin.
  std::vector<ExecutionContext> contexts;
  auto local = web::read_optional(web::find_member(capability, "local"), web::read_bool);
  if (!local) return web::fail(capability_error("`local`: " + web::json_error_text(local.error())));
  if (local.value().value_or(false)) contexts.push_back(ExecutionContext{});
  if (const web::Json* remote = web::find_member(capability, "remote")) {
    auto urls = read_strings(*remote, "urls");
    if (!urls) return web::fail(urls.error());
    for (std::string& url : urls.value()) {
      // The domain must be filled in before parsing, since braces are grouping syntax in a URL
      // pattern.
      auto origin = read_origin_pattern(with_domain(std::move(url), product_domain));
      if (!origin) return web::fail(origin.error());
      contexts.push_back(ExecutionContext{std::move(origin).value()});
    }
  }

  // "windows" is required, though it may be an empty list, while "webviews" may be left out. If
  // neither yields a glob, the grants are still written but admit no caller.
  auto window_patterns = read_strings(capability, "windows");
  if (!window_patterns) return web::fail(window_patterns.error());
  auto window_globs = read_label_globs(window_patterns.value());
  if (!window_globs) return web::fail(window_globs.error());
  std::vector<web::Glob> webview_globs;
  if (web::find_member(capability, "webviews")) {
    auto webview_patterns = read_strings(capability, "webviews");
    if (!webview_patterns) return web::fail(webview_patterns.error());
    auto globs = read_label_globs(webview_patterns.value());
    if (!globs) return web::fail(globs.error());
    webview_globs = std::move(globs).value();
  }

  auto identifiers = read_strings(capability, "permissions");
  if (!identifiers) return web::fail(identifiers.error());
  std::vector<ResolvedPermission> permissions;
  for (const std::string& identifier : identifiers.value()) {
    auto expanded = expand(table.catalogue_, identifier, "", 0, permissions);
    if (!expanded) return web::fail(expanded.error());
  }

  for (const ResolvedPermission& resolved : permissions) {
    const Permission& permission = *resolved.permission;
    bool names_commands =
        !permission.allowed_commands.empty() || !permission.denied_commands.empty();
    bool has_scope = permission.scope_allow || permission.scope_deny;
    std::optional<uint64_t> scope_number;
    if (has_scope) {
      // The size is taken before the new entry is inserted, so command scopes are numbered 0, 1, 2
      // and so on. Entries are not removed, which keeps the numbers unique.
      if (names_commands) scope_number = table.command_scopes_.size();
      Scope& scope = names_commands ? table.command_scopes_[*scope_number]
                                    : table.global_scopes_[resolved.facility];
      append_all(scope.allow, permission.scope_allow);
      append_all(scope.deny, permission.scope_deny);
    }
    auto add_grants = [&](GrantTable& to, const std::vector<std::string>& commands) {
      for (const std::string& command : commands) {
        // Indexing creates the key even when contexts is empty, so such a command has an empty
        // list and grants_for returns an empty span instead of nullopt. With one local and two
        // remote contexts, each command gains three grants.
        std::vector<Grant>& list = to[command_identifier(resolved.facility, command)];
        for (const ExecutionContext& context : contexts) {
          list.push_back(Grant{context, window_globs.value(), webview_globs, scope_number});
        }
      }
    };
    add_grants(table.grants_, permission.allowed_commands);
    // Denials carry the same contexts and label globs as grants, so a denial stops only callers
    // that the capability covers.
    add_grants(table.denials_, permission.denied_commands);
  }
  return table;
}

web::Result<PermissionTable, PermissionError> PermissionTable::resolve_default() {
  return resolve(config::kDefaultCapabilityJson, config::kProductDomain);
}

namespace {

std::optional<std::span<const Grant>> find_grants(const PermissionTable::GrantTable& table,
                                                  std::string_view command) {
  // The map compares with std::less<>, so a string_view is looked up without building a string.
  // The returned span looks into the table and must not outlive it.
  auto found = table.find(command);
  if (found == table.end()) return std::nullopt;
  return std::span<const Grant>(found->second);
}

const Scope* find_scope(const auto& scopes, const auto& key) {
  auto found = scopes.find(key);
  return found == scopes.end() ? nullptr : &found->second;
}

}  // namespace

std::optional<std::span<const Grant>> PermissionTable::grants_for(std::string_view command) const {
  return find_grants(grants_, command);
}

std::optional<std::span<const Grant>> PermissionTable::denial_for(std::string_view command) const {
  return find_grants(denials_, command);
}

const Scope* PermissionTable::global_scope(std::string_view facility) const {
  return find_scope(global_scopes_, facility);
}

const Scope* PermissionTable::command_scope(uint64_t number) const {
  return find_scope(command_scopes_, number);
}

bool grant_admits(const Grant& grant, const Caller& caller) {
  if (grant.context.is_local()) {
    // Local and remote never cross: a local grant refuses a caller with a remote address, and a
    // remote grant refuses a caller without one.
    if (caller.remote_origin) return false;
  } else if (!caller.remote_origin || !grant.context.remote->pattern.test(*caller.remote_origin)) {
    return false;
  }
  auto any_matches = [](const std::vector<web::Glob>& globs, std::string_view label) {
    return std::any_of(globs.begin(), globs.end(),
                       [&](const web::Glob& glob) { return glob.matches(label); });
  };
  // One matching label is enough. A grant with window glob "main" and no web view globs admits a
  // caller in window "main" whatever its web view label is.
  return any_matches(grant.window_labels, caller.window_label) ||
         any_matches(grant.webview_labels, caller.webview_label);
}

std::vector<const Grant*> PermissionTable::matching_grants(std::string_view command,
                                                           const Caller& caller) const {
  std::vector<const Grant*> matching;
  if (auto denials = denial_for(command)) {
    for (const Grant& denial : *denials) {
      // A single admitting denial settles the call, and matching is still empty here. A denial for
      // another origin or window does not count.
      if (grant_admits(denial, caller)) return matching;
    }
  }
  if (auto grants = grants_for(command)) {
    for (const Grant& grant : *grants) {
      if (grant_admits(grant, caller)) matching.push_back(&grant);
    }
  }
  return matching;
}

}  // namespace vc::context
