#include "src/shell/window_state.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vc::shell {
namespace {

using web::fail;
using web::Result;

constexpr int64_t kMaxSize = 32767;
constexpr int64_t kMinCoordinate = -32768;
constexpr int64_t kMaxCoordinate = 32767;

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal whole number in [low, high], nothing before or after it ("+5", "0x10" and "5px" are
// not numbers here).
std::optional<int64_t> whole_number(std::string_view text, int64_t low, int64_t high) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The values read so far; each key may be given once.
struct Fields {
  std::optional<int64_t> width, height, x, y;
  std::optional<bool> maximized;
};

// Stores one key of the [Window] group; keys this version does not know are left alone.
Result<void, WindowStateError> store(Fields& fields, std::string_view key,
                                     std::string_view value) {
  const auto number = [&](std::optional<int64_t>& field, int64_t low,
                          int64_t high) -> Result<void, WindowStateError> {
    if (field) return fail(WindowStateError::kRepeatedKey);
    field = whole_number(value, low, high);
    if (!field) return fail(WindowStateError::kBadValue);
    return Result<void, WindowStateError>::ok();
  };
  if (key == "width") return number(fields.width, 1, kMaxSize);
  if (key == "height") return number(fields.height, 1, kMaxSize);
  if (key == "x") return number(fields.x, kMinCoordinate, kMaxCoordinate);
  if (key == "y") return number(fields.y, kMinCoordinate, kMaxCoordinate);
  if (key == "maximized") {
    if (fields.maximized) return fail(WindowStateError::kRepeatedKey);
    if (value != "true" && value != "false") return fail(WindowStateError::kBadValue);
    fields.maximized = value == "true";
  }
  return Result<void, WindowStateError>::ok();
}

// The overlap of two rectangles, in square pixels (0 when they do not meet).
int64_t overlap(const LogicalRect& a, const LogicalRect& b) {
  const int64_t left = std::max<int64_t>(a.x, b.x);
  const int64_t top = std::max<int64_t>(a.y, b.y);
  const int64_t right = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// start, moved so that [start, start + length) lies in [low, low + room) where it fits, and
// starting at low where it does not.
int32_t fit(int64_t start, int64_t length, int64_t low, int64_t room) {
  const int64_t highest = std::max(low, low + room - length);
  return static_cast<int32_t>(std::clamp(start, low, highest));
}

}  // namespace

std::string_view window_state_error_text(WindowStateError error) {
  switch (error) {
    case WindowStateError::kTooLarge: return "it is too large to be a window state";
    case WindowStateError::kNotAKeyFile: return "it is not a key file";
    case WindowStateError::kNoWindowGroup: return "it has no [Window] group";
    case WindowStateError::kRepeatedKey: return "a key is given twice";
    case WindowStateError::kBadValue: return "a value is out of range";
    case WindowStateError::kMissingSize: return "the width or height is missing";
    case WindowStateError::kHalfPosition: return "only one of x and y is given";
  }
  return "it is damaged";
}

Result<WindowState, WindowStateError> parse_window_state(std::string_view text) {
  if (text.size() > kMaxWindowStateBytes) return fail(WindowStateError::kTooLarge);
  Fields fields;
  bool seen_window = false;
  bool in_group = false;
  bool in_window = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail(WindowStateError::kNotAKeyFile);
      in_group = true;
      in_window = line == "[Window]";
      // NOTE: a second [Window] group would repeat keys, which store() refuses.
      seen_window = seen_window || in_window;
      continue;
    }
    const size_t equals = line.find('=');
    // A key=value pair before any group header is not a key file either.
    if (equals == std::string_view::npos || equals == 0 || !in_group) {
      return fail(WindowStateError::kNotAKeyFile);
    }
    if (!in_window) continue;  // a group of a later version
    if (auto stored = store(fields, trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
        !stored) {
      return fail(stored.error());
    }
  }
  if (!seen_window) return fail(WindowStateError::kNoWindowGroup);
  if (!fields.width || !fields.height) return fail(WindowStateError::kMissingSize);
  if (fields.x.has_value() != fields.y.has_value()) return fail(WindowStateError::kHalfPosition);
  WindowState state;
  state.size = {static_cast<uint32_t>(*fields.width), static_cast<uint32_t>(*fields.height)};
  if (fields.x) {
    state.position = LogicalPosition{static_cast<int32_t>(*fields.x),
                                     static_cast<int32_t>(*fields.y)};
  }
  state.maximized = fields.maximized.value_or(false);
  return state;
}

std::string serialize_window_state(const WindowState& given) {
  // The windowing system can report more than the reader takes (a window can be larger than any
  // limit a reader sets): such values are written as the nearest ones it takes.
  WindowState state = given;
  state.size.width = static_cast<uint32_t>(std::clamp<int64_t>(state.size.width, 1, kMaxSize));
  state.size.height = static_cast<uint32_t>(std::clamp<int64_t>(state.size.height, 1, kMaxSize));
  if (state.position) {
    state.position->x = static_cast<int32_t>(
        std::clamp<int64_t>(state.position->x, kMinCoordinate, kMaxCoordinate));
    state.position->y = static_cast<int32_t>(
        std::clamp<int64_t>(state.position->y, kMinCoordinate, kMaxCoordinate));
  }
  std::string text = "# Kept by Vellumcove between runs: its window's size and place.\n[Window]\n";
  text += "width=" + std::to_string(state.size.width) + "\n";
  text += "height=" + std::to_string(state.size.height) + "\n";
  if (state.position) {
    text += "x=" + std::to_string(state.position->x) + "\n";
    text += "y=" + std::to_string(state.position->y) + "\n";
  }
  text += std::string("maximized=") + (state.maximized ? "true" : "false") + "\n";
  return text;
}

WindowState place_window(const std::optional<WindowState>& remembered,
                         std::span<const Monitor> monitors, LogicalSize fallback_size,
                         std::optional<LogicalSize> min_size) {
  WindowState placed = remembered.value_or(WindowState{.size = fallback_size, .position = {}});
  const LogicalSize least = min_size.value_or(LogicalSize{1, 1});

  // The monitor the window goes to: the one its remembered frame overlaps most, else the primary.
  const Monitor* target = nullptr;
  if (placed.position && !monitors.empty()) {
    const LogicalRect frame{placed.position->x, placed.position->y, placed.size.width,
                            placed.size.height};
    int64_t best = 0;
    for (const Monitor& monitor : monitors) {
      if (const int64_t shared = overlap(frame, monitor.workarea); shared > best) {
        best = shared;
        target = &monitor;
      }
    }
    if (!target) placed.position.reset();  // that monitor is gone
  }
  if (!target && !monitors.empty()) {
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const Monitor& monitor) { return monitor.primary; });
    target = primary != monitors.end() ? &*primary : &monitors.front();
  }

  // Never larger than the work area, never smaller than the minimum; the minimum wins.
  if (target) {
    placed.size.width = std::min(placed.size.width, target->workarea.width);
    placed.size.height = std::min(placed.size.height, target->workarea.height);
  }
  placed.size.width = std::max(placed.size.width, least.width);
  placed.size.height = std::max(placed.size.height, least.height);

  // NOTE: the frame's decorations are not counted (their size is the window manager's); a window
  // placed at the bottom of the work area may reach past it by its title bar, and window managers
  // move such a window back themselves.
  if (placed.position && target) {
    const LogicalRect& area = target->workarea;
    placed.position = LogicalPosition{
        fit(placed.position->x, placed.size.width, area.x, area.width),
        fit(placed.position->y, placed.size.height, area.y, area.height)};
  }
  return placed;
}

}  // namespace vc::shell
