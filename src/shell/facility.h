// Facilities: named units that bring commands, events and page scripts to the shell's windows.
// The program registers its service facilities; the layer adds its built-in ones while building.
// The registry keeps them in registration order and consults them in that order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/shell/shell_error.h"
#include "src/web/result.h"
#include "src/web/url.h"

namespace vc::shell {

enum class NavigationVerdict { kAllow, kRefuse };

class Facility {
 public:
  virtual ~Facility() = default;

  // The facility's name, e.g. "opener"; unique within an application.
  virtual std::string_view name() const = 0;

  // Called once while the application is built, on the main thread, in registration order. An
  // error fails the build with its description.
  virtual web::Result<void, std::string> initialize() {
    return web::Result<void, std::string>::ok();
  }

  // Asked about every navigation that the window's own navigation callback allowed, on the UI
  // thread; refusing cancels it.
  virtual NavigationVerdict on_navigation(const web::Url&) { return NavigationVerdict::kAllow; }
};

class FacilityRegistry {
 public:
  // Appends a facility; the application owns it from then on.
  void add(std::unique_ptr<Facility> facility) { facilities_.push_back(std::move(facility)); }

  // The first facility registered under name, or nullptr. The pointer stays valid for the life of
  // the application.
  Facility* find(std::string_view name) const;

  // All facilities, in registration order.
  const std::vector<std::unique_ptr<Facility>>& in_order() const { return facilities_; }

 private:
  std::vector<std::unique_ptr<Facility>> facilities_;
};

// A facility that brings nothing yet: the service facilities "opener" and "oauth" and the built-in
// "event" and "window" until their work lands.
// TODO: issue 6 (event, window), issue 7 (opener) and issue 8 (oauth) replace these.
class NamedFacility : public Facility {
 public:
  explicit NamedFacility(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

}  // namespace vc::shell
