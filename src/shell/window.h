// What a window with a web view is made of, as the layer hands it to the backend, and the handle
// through which facilities reach a web view afterwards. No platform types appear here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/context/window_icon.h"
#include "src/shell/facility.h"

namespace vc::shell {

class WebViewHandle;

// A size in logical pixels; physical pixels = logical x the display's scale factor.
struct LogicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A point or a rectangle on the desktop, in logical pixels. Positions are the window frame's
// top-left corner, as the windowing system reports it.
struct LogicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const LogicalPosition&) const = default;
};
struct LogicalRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const LogicalRect&) const = default;
};

// A script that runs in each new document before the page's own scripts.
struct DocumentScript {
  std::string source;
  bool top_frame_only = false;  // run in the top-level document only, not in frames
};

// Sizes and positions in physical pixels (logical x the scale factor), whole numbers.
struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

enum class Theme { kLight, kDark };

// Something that happened to a window or its web view, as the backend reports it on the UI
// thread. Only the members named for the kind are set.
struct WindowEvent {
  enum class Kind {
    kResized,       // size: the new inner size
    kMoved,         // position: the window's new position
    kDestroyed,     // the window is gone
    kFocused,       // the window gained keyboard focus
    kBlurred,       // the window lost it
    kScaleChanged,  // scale_factor and size
    kThemeChanged,  // theme: the desktop's light/dark setting
    kDragEnter,     // paths and position: files dragged into the web view
    kDragOver,      // position
    kDragDrop,      // paths and position: files dropped
    kDragLeave,     // files dragged out again
  };
  Kind kind;
  PhysicalSize size = {};
  PhysicalPosition position = {};  // for drags: the pointer, relative to the web view
  double scale_factor = 1.0;
  Theme theme = Theme::kLight;
  std::vector<std::string> paths = {};
};

// Whether a window asked to close (close button, keyboard, window manager) closes.
enum class CloseVerdict { kClose, kKeepOpen };

using NavigationCallback = std::function<NavigationVerdict(const web::Url&)>;
// The verdict on a page's request for a new window. No window is ever made (kAllow counts as
// kRefuse: the page's request fails); kRefuseAndOpenExternally also sends the address to the
// default browser.
using NewWindowCallback = std::function<NavigationVerdict(const web::Url&)>;
using OwnPageCallback = std::function<bool(const web::Url&)>;

// Everything the backend needs to create one window with its web view. The layer has already
// composed the callbacks: they take the engine's address text, parse it, and ask the window's
// callback and the facilities.
struct WindowOptions {
  std::string label;
  std::string url;  // serialised absolute URL, loaded as a remote address
  std::string title;
  LogicalSize inner_size;
  std::optional<LogicalSize> min_inner_size;
  // The window's icon; the layer fills in the context's default icon when the builder is given
  // none, and checks that it holds width * height * 4 bytes.
  std::optional<context::WindowIcon> icon;
  std::vector<DocumentScript> document_scripts;
  // The verdict on one top-level navigation hop to the address; pure, so the backend may ask at
  // whichever point it can tell a top-level navigation, but it asks once per hop and applies the
  // answer once.
  std::function<NavigationVerdict(std::string_view address)> decide_navigation;
  // The verdict on a new-window request to the address; pure. The backend refuses every one.
  std::function<NavigationVerdict(std::string_view address)> decide_new_window;
  // Carries out kRefuseAndOpenExternally: hands the address to the default browser. The backend
  // calls it at most once for each hop or new-window request it refuses with that verdict, and
  // only within the window's bound on such opens: once for each press of a key or button in the
  // page, and a small burst without one.
  std::function<void(std::string_view address)> open_externally;
  // Text that the top-level document posted through the page's `ipc` object, with that document's
  // address as the engine reports it (never what the page claims), and the reply to it. UI thread.
  // Unset: the page gets no `ipc` object.
  std::function<void(std::shared_ptr<WebViewHandle> view, std::string text,
                     std::string sender_address, HostReply reply)>
      on_host_message;
  // Window events, in the order they happen. UI thread.
  std::function<void(const WindowEvent&)> on_window_event;
  // Asked when the window is asked to close; kKeepOpen cancels. UI thread. Unset: it closes.
  std::function<CloseVerdict()> on_close_requested;
  // Whether the page at the address (a top-level document's, as the engine reports it) is one of
  // the app's own; pure. Only such a page may close the window itself, past the same checks as the
  // user's close (with window.close() the engine runs the page's beforeunload and its leave
  // question first, then on_close_requested is asked), and only such a page over https is shown
  // without the origin bar (origin_bar.h). Unset: no page is.
  std::function<bool(std::string_view address)> is_own_page;
  // The web view committed a new top-level document (a load, reload or navigation to another
  // document; not a same-document navigation). UI thread.
  std::function<void()> on_document_committed;
};

// A web view as facilities see it. Safe to keep on any thread; when the view is gone, calls do
// nothing.
class WebViewHandle {
 public:
  virtual ~WebViewHandle() = default;
  // The label of the view (and of its window), e.g. "main".
  virtual const std::string& label() const = 0;
  // Runs script in the view's top-level document. Any thread may call; the script runs later on
  // the UI thread, in call order. source_uri names the script in stack traces.
  virtual void evaluate_script(std::string script, std::string source_uri) = 0;
  // Asks, from any thread, that the view's window be brought to the front. Later, on the UI
  // thread, a window that is visible, not minimised and not already active is raised and given
  // focus; a hidden or minimised window is left as it is.
  virtual void request_focus() = 0;
  // How many top-level documents the view has committed so far (see
  // WindowOptions::on_document_committed). Any thread; it changes on the UI thread, before the
  // facilities hear of the new document. Every backend must count: a command that finishes after
  // its page has gone compares the serial it was called with against this one.
  virtual uint64_t document_serial() const = 0;
};

}  // namespace vc::shell
