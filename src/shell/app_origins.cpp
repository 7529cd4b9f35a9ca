/*
 * Copies the distinct remote patterns out of the permission table at construction, so later page
 * checks scan only that list.
 */
#include "src/shell/app_origins.h"

#include <algorithm>

namespace vc::shell {

AppOrigins::AppOrigins(const context::PermissionTable& table) {
  std::vector<std::string_view> seen;
  for (const auto& [command, grants] : table.grants()) {
    for (const context::Grant& grant : grants) {
      // Local grants must be skipped before the remote pattern is dereferenced below.
      if (grant.context.is_local()) continue;
      const context::OriginPattern& origin = *grant.context.remote;
      // Duplicates are judged by pattern text: two grants sharing one origin add one pattern.
      if (std::find(seen.begin(), seen.end(), origin.text) != seen.end()) continue;
      seen.push_back(origin.text);
      patterns_.push_back(origin.pattern);
    }
  }
}

std::optional<web::Url> AppOrigins::app_page(std::string_view address) const {
  auto url = web::parse_url(address);
  if (!url) return std::nullopt;
  bool matches = std::any_of(patterns_.begin(), patterns_.end(),
                             [&](const web::UrlPattern& pattern) { return pattern.test(*url); });
  if (!matches) return std::nullopt;
  return std::move(*url);
}

}  // namespace vc::shell
