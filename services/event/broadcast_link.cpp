/*
 * Broadcasts hold the lock shared and may overlap; cutting takes it exclusively, so the pointer
 * cannot change during a call.
 */
#include "services/event/broadcast_link.h"

#include <mutex>

#include "services/event/event_facility.h"

namespace vc::services::event {

void BroadcastLink::broadcast(std::string_view name, const web::Json& payload) {
  std::shared_lock lock(mutex_);
  if (facility_ != nullptr) facility_->broadcast(name, payload);
}

void BroadcastLink::cut() {
  std::unique_lock lock(mutex_);
  facility_ = nullptr;
}

}  // namespace vc::services::event
