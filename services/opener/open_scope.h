// The opener's scope: which addresses "plugin:opener|open_url" may hand to the desktop, and with
// which program. The entries come from the permission table (the facility-wide scope of "opener"
// and the scopes of the grants that admitted a call); this module reads them into matchable form
// and decides a request.
//
// Entry forms (scope values of the table):
//   {"url": GLOB}                  an address entry; GLOB matches the whole address as received
//                                  (not parsed, decoded or normalised), "/" and "\" matching
//                                  each other
//   {"path": TEXT}                 a path entry: it belongs to the path commands and never admits
//                                  an address
// Either form may carry "app", the entry's application rule:
//   absent or null                 the default application only: the request names no program
//   true / false                   any program or none / nothing at all
//   "name"                         exactly that program
//
// Threads: an OpenScope is immutable once read, so any number of threads may match against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/context/permission_table.h"
#include "src/web/glob.h"
#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::services::opener {

// The request must name no program: the desktop's default handler opens the address.
struct DefaultApplicationOnly {};
// Who may open an address an entry admits: the default handler only, any program or none (true)
// or nothing (false), or one named program.
using ApplicationRule = std::variant<DefaultApplicationOnly, bool, std::string>;

struct AddressEntry {
  web::Glob pattern;
  ApplicationRule application;
};
struct PathEntry {
  std::string path;
  ApplicationRule application;
};
using ScopeEntry = std::variant<AddressEntry, PathEntry>;

struct OpenScope {
  std::vector<ScopeEntry> allowed;
  std::vector<ScopeEntry> refused;
};

// Reads one scope value. Fails, with a description naming the value, on any other shape: a
// value that is not a map, a map with neither or both of "url" and "path", a glob that does not
// compile, an "app" that is neither null, a boolean nor a text.
web::Result<ScopeEntry, std::string> read_scope_entry(const web::Json& value);

// Appends the entries of scope to into (allow values to allowed, deny values to refused). Fails
// on the first value read_scope_entry refuses; into then holds the entries before it.
web::Result<void, std::string> add_scope(const context::Scope& scope, OpenScope& into);

// Whether entry admits opening address with program with (nullopt: the default handler).
bool entry_admits(const ScopeEntry& entry, std::string_view address,
                  const std::optional<std::string>& with);

// The decision on a request: refused when any refused entry admits it, else allowed when any
// allowed entry does, else refused.
bool scope_admits(const OpenScope& scope, std::string_view address,
                  const std::optional<std::string>& with);

// "Not allowed to open url {address}", followed by " with {with}" when a program was named.
std::string not_allowed_text(std::string_view address, const std::optional<std::string>& with);

}  // namespace vc::services::opener
