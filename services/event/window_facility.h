// The window facility "window": "plugin:window|set_focus" brings a window to the front. The
// facility also knows the window commands that its drag-region script issues and the other
// commands of the layer's windows; the permission table grants none of them to pages, so dispatch
// refuses them before they get here.
#pragma once

#include "src/shell/application.h"
#include "src/shell/facility.h"

namespace vc::services::event {

class WindowFacility : public shell::Facility {
 public:
  std::string_view name() const override { return "window"; }
  web::Result<void, std::string> initialize(shell::Application& app) override;
  std::optional<shell::CommandKind> command_kind(std::string_view command) const override;
  void run_command(shell::Invocation invocation) override;
  std::vector<std::string> page_scripts() const override;

 private:
  void set_focus(shell::Invocation invocation);
  shell::Application* app_ = nullptr;
};

}  // namespace vc::services::event
