// The window's remembered size, maximized state and position, and where to put the window at the
// next start. The backend reads and writes the key file; this unit turns its text into values and
// back, and fits the values onto the monitors that exist now. No platform types, so the rules are
// tested as tables.
//
// The file is a key file in the freedesktop form (a group header, key=value lines, "#" comments):
//
//   [Window]
//   width=1200
//   height=800
//   x=40
//   y=30
//   maximized=false
//
// Hand-written rather than GLib's GKeyFile: this layer builds without GLib (the Windows side
// included), and the reader is stricter than a general key-file reader needs to be. It accepts
// what this unit writes, hand edits of it (spaces around "=", comments, blank lines, keys of
// later versions), and nothing else: a repeated key, a number out of range or a missing size
// makes the whole file damaged, and the window opens as if there were none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/shell/window.h"
#include "src/web/result.h"

namespace vc::shell {

// A file longer than this is not one this unit wrote (which is about 80 bytes).
inline constexpr size_t kMaxWindowStateBytes = 4096;

// What is kept between runs: the window's inner size and position while it was last neither
// maximized nor full screen, and whether it was maximized when it closed. No position where the
// windowing system does not let a program place its windows (Wayland).
struct WindowState {
  LogicalSize size;
  std::optional<LogicalPosition> position;
  bool maximized = false;
  bool operator==(const WindowState&) const = default;
};

enum class WindowStateError {
  kTooLarge,       // more than kMaxWindowStateBytes
  kNotAKeyFile,    // a line that is no group header, key=value pair, comment or blank
  kNoWindowGroup,  // no [Window] group
  kRepeatedKey,    // a key of the [Window] group given twice
  kBadValue,       // a value that is not a whole number in range, or not true/false
  kMissingSize,    // width or height absent
  kHalfPosition,   // only one of x and y
};

// The reason, for the one line on standard error: "a key is given twice".
std::string_view window_state_error_text(WindowStateError error);

// Reads the file's text. Sizes are 1 to 32767, coordinates -32768 to 32767: the largest the X11
// protocol can express, and beyond any desktop. Any thread.
web::Result<WindowState, WindowStateError> parse_window_state(std::string_view text);

// The file's text for state; parse_window_state gives state back. Values beyond the reader's
// ranges are written as the nearest ones in range.
std::string serialize_window_state(const WindowState& state);

// A monitor as it is now: its work area (without panels and docks), in logical pixels.
struct Monitor {
  LogicalRect workarea;
  bool primary = false;
};

// Where the window opens. The inner size is the remembered one, or fallback_size without one;
// it is at least min_size (where given) and otherwise at most the work area of the monitor the
// window goes to. The position, if any, puts the whole frame's top-left inside that monitor's
// work area, and the window's size inside it too where it fits; a remembered position that no
// monitor's work area overlaps any more is dropped, so the windowing system places the window.
// Without a position the window is sized for the primary monitor (the first, if none is primary).
// maximized is kept as it was. No monitors: the sizes are only held to the minimum.
WindowState place_window(const std::optional<WindowState>& remembered,
                         std::span<const Monitor> monitors, LogicalSize fallback_size,
                         std::optional<LogicalSize> min_size);

}  // namespace vc::shell
