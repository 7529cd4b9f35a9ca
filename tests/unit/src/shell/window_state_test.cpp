// The remembered window: what the key file's reader takes and refuses, and where the window goes
// on the monitors there are now.
#include "src/shell/window_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vc::shell {
namespace {

struct ParseCase {
  const char* name;
  std::string text;
  std::optional<WindowState> expected;  // nullopt: refused
  std::optional<WindowStateError> error = std::nullopt;
};

const WindowState kPlaced{{1200, 800}, LogicalPosition{40, 30}, false};

const ParseCase kParseCases[] = {
    {"written_form", serialize_window_state(kPlaced), kPlaced},
    // The windowing system may report more than the reader takes: written as the nearest.
    {"written_out_of_range",
     serialize_window_state({{40000, 0}, LogicalPosition{-40000, 2147483647}, true}),
     WindowState{{32767, 1}, LogicalPosition{-32768, 32767}, true}},
    {"maximized_without_position",
     "[Window]\nwidth=900\nheight=600\nmaximized=true\n",
     WindowState{{900, 600}, std::nullopt, true}},
    // Hand edits: spaces, comments, blank lines, CRLF line ends.
    {"hand_edited", "# mine\r\n\r\n[Window]\r\n width = 900 \r\nheight=600\r\n",
     WindowState{{900, 600}, std::nullopt, false}},
    // Keys and groups of a later version are left alone.
    {"later_keys_and_groups", "[Window]\nwidth=900\nheight=600\ntiled=left\n[Tabs]\nwidth=x\n",
     WindowState{{900, 600}, std::nullopt, false}},
    {"extreme_coordinates", "[Window]\nwidth=32767\nheight=1\nx=-32768\ny=32767\n",
     WindowState{{32767, 1}, LogicalPosition{-32768, 32767}, false}},
    {"empty", "", std::nullopt, WindowStateError::kNoWindowGroup},
    {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), std::nullopt,
     WindowStateError::kNotAKeyFile},
    {"pair_before_group", "width=900\n[Window]\nheight=600\n", std::nullopt,
     WindowStateError::kNotAKeyFile},
    {"unclosed_header", "[Window\nwidth=900\nheight=600\n", std::nullopt,
     WindowStateError::kNotAKeyFile},
    {"other_group_only", "[Win]\nwidth=900\nheight=600\n", std::nullopt,
     WindowStateError::kNoWindowGroup},
    {"repeated_key", "[Window]\nwidth=900\nwidth=10\nheight=600\n", std::nullopt,
     WindowStateError::kRepeatedKey},
    {"second_window_group", "[Window]\nwidth=900\nheight=600\n[Window]\nwidth=1\n", std::nullopt,
     WindowStateError::kRepeatedKey},
    {"zero_width", "[Window]\nwidth=0\nheight=600\n", std::nullopt, WindowStateError::kBadValue},
    {"huge_width", "[Window]\nwidth=99999999999999999999\nheight=600\n", std::nullopt,
     WindowStateError::kBadValue},
    {"past_x11_limit", "[Window]\nwidth=32768\nheight=600\n", std::nullopt,
     WindowStateError::kBadValue},
    {"negative_height", "[Window]\nwidth=900\nheight=-600\n", std::nullopt,
     WindowStateError::kBadValue},
    {"plus_sign", "[Window]\nwidth=+900\nheight=600\n", std::nullopt, WindowStateError::kBadValue},
    {"unit_suffix", "[Window]\nwidth=900px\nheight=600\n", std::nullopt,
     WindowStateError::kBadValue},
    {"nul_in_value", std::string("[Window]\nwidth=9\0" "00\nheight=600\n", 31), std::nullopt,
     WindowStateError::kBadValue},
    {"maximized_yes", "[Window]\nwidth=900\nheight=600\nmaximized=yes\n", std::nullopt,
     WindowStateError::kBadValue},
    {"no_height", "[Window]\nwidth=900\n", std::nullopt, WindowStateError::kMissingSize},
    {"x_without_y", "[Window]\nwidth=900\nheight=600\nx=5\n", std::nullopt,
     WindowStateError::kHalfPosition},
    {"too_long", "[Window]\nwidth=900\nheight=600\n" + std::string(kMaxWindowStateBytes, '#'),
     std::nullopt, WindowStateError::kTooLarge},
};

class ParseWindowStateTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseWindowStateTest, TakesOnlyAWholeWindowState) {
  const ParseCase& row = GetParam();
  auto parsed = parse_window_state(row.text);
  ASSERT_EQ(parsed.has_value(), row.expected.has_value());
  if (parsed) {
    EXPECT_EQ(*parsed, *row.expected);
  } else {
    EXPECT_EQ(parsed.error(), *row.error) << window_state_error_text(parsed.error());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseWindowStateTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two monitors side by side, the right one smaller and primary; the left one's work area leaves
// out a 30-pixel panel at the top.
const std::vector<Monitor> kTwoMonitors = {
    {{0, 30, 1920, 1050}, false},
    {{1920, 0, 1280, 1024}, true},
};
const std::vector<Monitor> kOneSmallMonitor = {{{0, 0, 1024, 600}, true}};
constexpr LogicalSize kFallback{1200, 800};
constexpr LogicalSize kMinimum{800, 560};

struct PlaceCase {
  const char* name;
  std::optional<WindowState> remembered;
  std::vector<Monitor> monitors;
  WindowState expected;
};

const PlaceCase kPlaceCases[] = {
    {"nothing_remembered", std::nullopt, kTwoMonitors, {kFallback, std::nullopt, false}},
    {"kept_as_it_was", WindowState{{1000, 700}, LogicalPosition{100, 80}, false}, kTwoMonitors,
     {{1000, 700}, LogicalPosition{100, 80}, false}},
    {"on_the_second_monitor", WindowState{{1000, 700}, LogicalPosition{2000, 100}, true},
     kTwoMonitors, {{1000, 700}, LogicalPosition{2000, 100}, true}},
    // Mostly on the right monitor: it goes there, wholly.
    {"across_the_edge", WindowState{{1000, 700}, LogicalPosition{1800, 100}, false}, kTwoMonitors,
     {{1000, 700}, LogicalPosition{1920, 100}, false}},
    {"under_the_panel", WindowState{{1000, 700}, LogicalPosition{100, 0}, false}, kTwoMonitors,
     {{1000, 700}, LogicalPosition{100, 30}, false}},
    {"partly_off_the_bottom", WindowState{{1000, 700}, LogicalPosition{100, 900}, false},
     kTwoMonitors, {{1000, 700}, LogicalPosition{100, 380}, false}},
    // The monitor it was on is gone: the windowing system places it, sized for the primary one.
    {"monitor_gone", WindowState{{1600, 1000}, LogicalPosition{5000, 100}, false}, kTwoMonitors,
     {{1280, 1000}, std::nullopt, false}},
    {"far_off_screen", WindowState{{1000, 700}, LogicalPosition{-32768, -32768}, false},
     kTwoMonitors, {{1000, 700}, std::nullopt, false}},
    {"larger_than_the_monitor", WindowState{{3000, 2000}, LogicalPosition{10, 40}, false},
     kTwoMonitors, {{1920, 1050}, LogicalPosition{0, 30}, false}},
    {"below_the_minimum", WindowState{{200, 100}, LogicalPosition{10, 40}, false}, kTwoMonitors,
     {kMinimum, LogicalPosition{10, 40}, false}},
    // A monitor smaller than the minimum: the minimum holds, from the work area's corner.
    {"monitor_below_the_minimum", WindowState{{1000, 700}, LogicalPosition{50, 50}, false},
     {{{0, 0, 640, 480}, true}}, {kMinimum, LogicalPosition{0, 0}, false}},
    {"no_position_sized_for_the_primary", WindowState{{1600, 1000}, std::nullopt, true},
     kTwoMonitors, {{1280, 1000}, std::nullopt, true}},
    {"fallback_larger_than_the_monitor", std::nullopt, kOneSmallMonitor,
     {{1024, 600}, std::nullopt, false}},
    {"no_monitor_known", WindowState{{300, 3000}, LogicalPosition{5, 5}, false}, {},
     {{800, 3000}, LogicalPosition{5, 5}, false}},
};

class PlaceWindowTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWindowTest, FitsTheWindowOntoAMonitorThatExists) {
  const PlaceCase& row = GetParam();
  EXPECT_EQ(place_window(row.remembered, row.monitors, kFallback, kMinimum), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaceWindowTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell
