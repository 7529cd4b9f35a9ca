#include "src/shell/facility.h"

namespace vc::shell {

Facility* FacilityRegistry::find(std::string_view name) const {
  for (const auto& facility : facilities_) {
    if (facility->name() == name) return facility.get();
  }
  return nullptr;
}

}  // namespace vc::shell
