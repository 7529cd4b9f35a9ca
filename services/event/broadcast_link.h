// A reference to the event facility that threads of their own may keep, such as the OAuth
// listeners: a broadcast through it reaches the facility while the facility lives and is dropped
// once it is gone. The facility cuts the link as it is destroyed; cutting waits for a broadcast
// already under way, so none runs on into a facility (or application) being torn down.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string_view>

#include "src/web/json_reader.h"

namespace vc::services::event {

class EventFacility;

class BroadcastLink {
 public:
  explicit BroadcastLink(EventFacility& facility) : facility_(&facility) {}

  // EventFacility::broadcast while the facility lives; afterwards nothing. Any thread.
  void broadcast(std::string_view name, const web::Json& payload);
  // The facility is going: later broadcasts do nothing. Returns once none is running.
  void cut();

 private:
  std::shared_mutex mutex_;
  EventFacility* facility_;  // guarded by mutex_; null once cut
};

}  // namespace vc::services::event
