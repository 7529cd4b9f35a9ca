/*
 * Assembles the application context from compiled-in values and stops at the first one that does
 * not parse. The version is parsed first and the permission table resolved second, so a failure in
 * either returns before a Context exists; the fields after them are plain assignments. Errors
 * carry a kind and a detail, which context_error_text joins into one message.
 */
#include "src/context/context.h"

#include <utility>

#include "config/product.h"

namespace vc::context {

std::optional<std::span<const std::byte>> EmbeddedAssets::find(std::string_view) const {
  return std::nullopt;
}

std::string context_error_text(const ContextError& error) {
  switch (error.kind) {
    case ContextErrorKind::kInvalidVersion: return "invalid package version " + error.detail;
    case ContextErrorKind::kInvalidPermissions: return "invalid permission table: " + error.detail;
  }
  // Reached only when kind holds a value outside the enumerators; the detail alone is returned
  // then.
  return error.detail;
}

web::Result<Context, ContextError> create_context(EmbeddedAssets assets) {
  auto version = parse_semver(config::kVersion);
  if (!version) {
    // A configured version of "1.2" gives the detail "1.2": expected major.minor.patch, with the
    // quotes around the value.
    return web::fail(ContextError{ContextErrorKind::kInvalidVersion,
                                  "\"" + std::string(config::kVersion) +
                                      "\": " + std::string(semver_error_text(version.error()))});
  }
  auto permissions = PermissionTable::resolve_default();
  if (!permissions) {
    return web::fail(ContextError{ContextErrorKind::kInvalidPermissions,
                                  permission_error_text(permissions.error())});
  }
  Context context{.identity = {},
                  .settings = {},
                  .package = {},
                  .assets = assets,
                  .permissions = std::move(permissions).value(),
                  .default_window_icon = compiled_in_window_icon(),
                  .application_icon = std::nullopt,
                  .page_api_scripts = {}};
  context.identity.product_name = config::kProductName;
  context.identity.version = config::kVersion;
  context.identity.identifier = config::kIdentifier;

  // Every setting not named here keeps its default (see Settings).
  context.settings.enabled_capabilities = {"default"};
  context.settings.icon_files = {"icons/icon.ico", "icons/32x32.png", "icons/128x128.png",
                                 "icons/128x128@2x.png", "icons/icon.png"};

  context.package.name = config::kProductName;
  // Moves the parsed value out, so version must not be read after this line.
  context.package.version = std::move(version).value();
  context.package.authors = "";
  context.package.description = config::kPackageDescription;
  context.package.package_name = config::kPackageName;
  return context;
}

}  // namespace vc::context
