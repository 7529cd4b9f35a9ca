/*
 * Finds commands and facilities by linear scan, the first exact match winning, and holds the
 * default close verdict.
 */
#include "src/shell/facility.h"

#include "src/shell/window.h"

namespace vc::shell {

std::optional<CommandKind> listed_command_kind(std::span<const std::string_view> names,
                                               CommandKind kind, std::string_view command) {
  for (std::string_view name : names) {
    if (name == command) return kind;
  }
  return std::nullopt;
}

// Defined here because facility.h only forward-declares CloseVerdict, so kClose cannot be named
// there.
CloseVerdict Facility::on_close_requested(const std::string&) { return CloseVerdict::kClose; }

Facility* FacilityRegistry::find(std::string_view name) const {
  for (const auto& facility : facilities_) {
    if (facility->name() == name) return facility.get();
  }
  return nullptr;
}

}  // namespace vc::shell
