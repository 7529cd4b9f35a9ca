/*
 * Turns JSON scope values into typed entries and decides whether an address, with an optional
 * program, fits them. add_scope sends each value through read_scope_entry, which checks its shape,
 * reads the application rule and compiles the glob, so matching never meets a malformed entry.
 * scope_admits puts the refused list and then the allowed list to the same entry_admits test, so a
 * refusal wins whatever the order of entries, and an empty scope admits nothing.
 */
#include "services/opener/open_scope.h"

namespace vc::services::opener {
namespace {

std::string describe(const web::Json& value) {
  return "invalid opener scope entry " + value.dump();
}

web::Result<ApplicationRule, std::string> read_application_rule(const web::Json& entry) {
  const web::Json* app = web::find_member(entry, "app");
  if (!app || app->is_null()) return ApplicationRule(DefaultApplicationOnly{});
  if (app->is_boolean()) return ApplicationRule(app->get<bool>());
  if (app->is_string()) return ApplicationRule(app->get<std::string>());
  return web::fail(describe(entry) + ": `app` must be null, a boolean or a program name");
}

bool rule_admits(const ApplicationRule& rule, const std::optional<std::string>& with) {
  // Tests for absence, not emptiness: a request carrying an empty program name still names one and
  // does not pass.
  if (std::holds_alternative<DefaultApplicationOnly>(rule)) return !with;
  if (const bool* any = std::get_if<bool>(&rule)) return *any;
  return with && *with == std::get<std::string>(rule);
}

bool any_admits(const std::vector<ScopeEntry>& entries, std::string_view address,
                const std::optional<std::string>& with) {
  for (const ScopeEntry& entry : entries) {
    if (entry_admits(entry, address, with)) return true;
  }
  return false;
}

}  // namespace

web::Result<ScopeEntry, std::string> read_scope_entry(const web::Json& value) {
  if (!value.is_object()) return web::fail(describe(value) + ": expected a map");
  const web::Json* url = web::find_member(value, "url");
  const web::Json* path = web::find_member(value, "path");
  // Equal null tests mean both members are there or both are missing. Past this check exactly one
  // pointer is set, which the dereference below relies on.
  if ((url == nullptr) == (path == nullptr)) {
    return web::fail(describe(value) + ": expected exactly one of `url` and `path`");
  }
  const web::Json& text = url ? *url : *path;
  if (!text.is_string()) return web::fail(describe(value) + ": expected a text");
  auto application = read_application_rule(value);
  if (!application) return web::fail(std::move(application).error());
  // The path text is stored uncompiled, so glob syntax is checked for address entries only.
  if (path) return ScopeEntry(PathEntry{text.get<std::string>(), std::move(application).value()});
  auto pattern =
      web::Glob::compile(text.get<std::string>(), {.slashes_match_each_other = true});
  if (!pattern) {
    return web::fail(describe(value) + ": " + std::string(web::glob_error_text(pattern.error())));
  }
  return ScopeEntry(AddressEntry{std::move(pattern).value(), std::move(application).value()});
}

web::Result<void, std::string> add_scope(const context::Scope& scope, OpenScope& into) {
  // The pairs hold pointers, so entries land in the caller's lists. Allow values go first: with
  // two good allow values and a bad first deny value, into gains two allowed entries and no
  // refusal, so it must not be used for decisions after a failure.
  for (auto [values, entries] : {std::pair{&scope.allow, &into.allowed},
                                 std::pair{&scope.deny, &into.refused}}) {
    for (const web::Json& value : *values) {
      auto entry = read_scope_entry(value);
      if (!entry) return web::fail(std::move(entry).error());
      entries->push_back(std::move(entry).value());
    }
  }
  return web::Result<void, std::string>::ok();
}

bool entry_admits(const ScopeEntry& entry, std::string_view address,
                  const std::optional<std::string>& with) {
  // Path entries concern only the path commands.
  const auto* address_entry = std::get_if<AddressEntry>(&entry);
  return address_entry && address_entry->pattern.matches(address) &&
         rule_admits(address_entry->application, with);
}

bool scope_admits(const OpenScope& scope, std::string_view address,
                  const std::optional<std::string>& with) {
  // The application rule narrows refusals too: a deny entry without `app` stops only requests that
  // name no program, and one with `app` false stops none.
  if (any_admits(scope.refused, address, with)) return false;
  return any_admits(scope.allowed, address, with);
}

std::string not_allowed_text(std::string_view address, const std::optional<std::string>& with) {
  std::string text = "Not allowed to open url " + std::string(address);
  if (with) text += " with " + *with;
  return text;
}

}  // namespace vc::services::opener
