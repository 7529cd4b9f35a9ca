#include "src/main/navigation_policy.h"

#include <variant>

#include "src/context/product_hosts.h"

namespace vc::app {
namespace {

bool is_web_scheme(const web::Url& url) { return url.scheme == "http" || url.scheme == "https"; }

}  // namespace

bool is_app_path(std::string_view path) {
  return path == "/app" || path.starts_with("/app/") || path.starts_with("/s/") ||
         path == "/login" || path == "/reset-password";
}

bool is_product_host(const web::Url& url) {
  if (!url.host) return false;
  const auto* domain = std::get_if<web::Domain>(&*url.host);
  // NOTE: the product hosts are domains; an IP address or an opaque host is never one of them.
  return domain && (domain->name == context::apex_host() || domain->name == context::www_host());
}

shell::NavigationVerdict decide_navigation(const web::Url& url) {
  // 1. Not http or https: refused, nothing opened elsewhere.
  if (!is_web_scheme(url)) return shell::NavigationVerdict::kRefuse;
  // 2. Another host: stays in the window. (A parsed http or https URL always has a host.)
  if (!is_product_host(url)) return shell::NavigationVerdict::kAllow;
  // 3. An app path of a product host: stays in the window.
  if (!url.has_opaque_path && is_app_path(url.path)) return shell::NavigationVerdict::kAllow;
  // 4. The rest of the product's site: the default browser.
  return shell::NavigationVerdict::kRefuseAndOpenExternally;
}

shell::NavigationVerdict decide_new_window(const web::Url& url) {
  return is_web_scheme(url) ? shell::NavigationVerdict::kRefuseAndOpenExternally
                            : shell::NavigationVerdict::kRefuse;
}

}  // namespace vc::app
