// The opener facility "opener": "plugin:opener|open_url" opens an address admitted by the
// opener's scope with the desktop's default handler, and the link-click page script turns link
// clicks that would leave the window (target "_blank", Ctrl or Shift held) into that command for
// mail, phone and web addresses.
//
// The facility also has "open_path" and "reveal_item_in_dir"; the permission table grants neither,
// so dispatch refuses every call before it gets here.
#pragma once

#include "src/context/permission_table.h"
#include "src/shell/application.h"
#include "src/shell/facility.h"
#include "src/shell/os_services.h"
#include "services/opener/open_scope.h"

namespace vc::services::opener {

class OpenerFacility : public shell::Facility {
 public:
  std::string_view name() const override { return "opener"; }
  // Reads the facility-wide scope from the application's permission table (through attach).
  web::Result<void, std::string> initialize(shell::Application& app) override;
  std::optional<shell::CommandKind> command_kind(std::string_view command) const override;
  void run_command(shell::Invocation invocation) override;
  std::vector<std::string> page_scripts() const override;

  // Takes table's "opener" scope and os's open operation; both must outlive the facility. Fails
  // on a scope entry that read_scope_entry refuses. initialize() calls this; tests call it with
  // their own OS services.
  web::Result<void, std::string> attach(const context::PermissionTable& table,
                                        shell::OsServices& os);

 private:
  void open_url(shell::Invocation invocation) const;

  const context::PermissionTable* table_ = nullptr;
  shell::OsServices* os_ = nullptr;
  OpenScope facility_scope_;
};

}  // namespace vc::services::opener
