// The pages that count as the app's own when a page asks the user for something (location,
// notifications, camera, microphone): those whose address matches a remote origin pattern of the
// permission table, the same patterns that admit the app's command calls. Pages anywhere else are
// refused such requests without the user being asked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/context/permission_table.h"
#include "src/web/url.h"
#include "src/web/url_pattern.h"

namespace vc::shell {

class AppOrigins {
 public:
  // Every distinct remote origin pattern of the table's grants.
  explicit AppOrigins(const context::PermissionTable& table);

  // The address parsed, when it is an address of the app's pages; nullopt for any other address,
  // and for one that does not parse.
  std::optional<web::Url> app_page(std::string_view address) const;

 private:
  std::vector<web::UrlPattern> patterns_;
};

}  // namespace vc::shell
