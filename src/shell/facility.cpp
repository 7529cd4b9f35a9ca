#include "src/shell/facility.h"

#include "src/shell/window.h"

namespace vc::shell {

CloseVerdict Facility::on_close_requested(const std::string&) { return CloseVerdict::kClose; }

Facility* FacilityRegistry::find(std::string_view name) const {
  for (const auto& facility : facilities_) {
    if (facility->name() == name) return facility.get();
  }
  return nullptr;
}

}  // namespace vc::shell
