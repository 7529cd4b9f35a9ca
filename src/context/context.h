// The application context: the one compiled-in record of the shell's identity, package
// information and settings, assembled once at start-up and read-only afterwards.
//
// Nothing here is read from a file: every value comes from config/ at build time. The context is
// created on the start-up thread and then moved into the application, which keeps it for the
// life of the process; readers on any thread get const access.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/context/permission_table.h"
#include "src/context/semver.h"
#include "src/context/window_icon.h"
#include "src/web/result.h"

namespace vc::context {

// Identity of the product, as compiled in.
struct Identity {
  std::string product_name;
  std::string version;     // the configured version text; the package information parses it
  std::string identifier;  // reverse-domain application identifier
  // Left unset: the executable keeps its build name.
  std::optional<std::string> main_executable_name;
};

// Information about the shell's own source package. The description and package name are
// referenced in read-only data, not copied.
struct PackageInfo {
  std::string name;     // the product name
  SemVer version;       // parsed from Identity::version
  std::string authors;  // empty, not absent: the package names no authors
  std::string_view description;
  std::string_view package_name;
};

// The local files the web view could load from the executable itself. The shell embeds none
// (the web app is always loaded from its remote address), so every look-up finds nothing.
class EmbeddedAssets {
 public:
  // The bytes stored under path, or nullopt when there is no such file. The span stays valid for
  // the life of the process.
  std::optional<std::span<const std::byte>> find(std::string_view path) const;
  size_t size() const { return 0; }
};

// How page messages reach the native side: straight to it ("brownfield"), with no isolation frame
// in between. The only mode this shell supports.
enum class IpcPattern { kBrownfield };

// How the web view runtime is provided on Windows. NOTE: only a fixed runtime folder would change
// start-up (an environment variable naming it); the bootstrapper mode changes nothing.
enum class WebViewInstallMode { kDownloadBootstrapperSilent };

struct Settings {
  // Windows declared in configuration: none, the set-up step creates the main window in code.
  std::vector<std::string> declared_window_labels;
  std::optional<std::string> content_security_policy;
  std::optional<std::string> development_content_security_policy;
  bool freeze_prototype = false;
  IpcPattern ipc_pattern = IpcPattern::kBrownfield;
  // Capabilities enabled, by identifier; a capability defined under another identifier is off.
  std::vector<std::string> enabled_capabilities;
  bool asset_protocol = false;
  bool tray_icon = false;
  bool global_page_api = false;
  std::optional<std::string> development_server_url;
  std::optional<std::string> frontend_location;
  // Packaging only: the icon files, in the order the packager reads them.
  std::vector<std::string> icon_files;
  WebViewInstallMode webview_install_mode = WebViewInstallMode::kDownloadBootstrapperSilent;
};

struct Context {
  Identity identity;
  Settings settings;
  PackageInfo package;
  EmbeddedAssets assets;
  // Resolved from the compiled-in capability "default"; read-only, shared by every thread.
  PermissionTable permissions;
  // 32 x 32 RGBA, compiled in from the first image of icons/icon.ico; the pixels are referenced
  // in place, never copied. A window created without an icon of its own gets this one.
  WindowIcon default_window_icon;
  // The application icon for platforms other than Windows: none.
  std::optional<WindowIcon> application_icon;
  // No script exposes the service facilities as a page global.
  std::vector<std::string> page_api_scripts;
};

// Why the context could not be created.
enum class ContextErrorKind {
  kInvalidVersion,      // the configured version text is not a semantic version
  kInvalidPermissions,  // the capability does not resolve (e.g. a pattern that does not parse)
};

struct ContextError {
  ContextErrorKind kind;
  std::string detail;  // the offending value and the parser's reason
};

// The text of an error, e.g. `invalid package version "0.1": expected major.minor.patch`.
std::string context_error_text(const ContextError& error);

// Assembles the context from the compiled-in configuration and the given asset table (start-up
// passes the empty one). Called once per process, on the context-building thread. Fails only if a
// compiled-in value does not parse; no partial context is ever returned.
web::Result<Context, ContextError> create_context(EmbeddedAssets assets);

}  // namespace vc::context
