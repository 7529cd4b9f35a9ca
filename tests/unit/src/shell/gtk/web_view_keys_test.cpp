// Which key press makes which web view command, and the zoom steps.
#include "src/shell/gtk/web_view_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::shell::gtk {
namespace {

struct KeyCase {
  const char* name;
  guint keyval;
  // A plain guint, since or-ing GDK masks gives an integer; the test casts it back to
  // GdkModifierType for the call.
  guint state;
  ViewCommand expected;
};

constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kShift = GDK_SHIFT_MASK;
constexpr guint kAlt = GDK_MOD1_MASK;

// The modifiers have to match as a set, not merely be present: Alt+Left goes back but
// Ctrl+Alt+Left does nothing, and Ctrl+P prints but Ctrl+Shift+P does not. Shift is let through
// for Ctrl+plus, because many layouts need it to type the plus. A new shortcut should get a row
// for the press that works and one for a near miss.
const KeyCase kKeyCases[] = {
    {"f5", GDK_KEY_F5, 0, ViewCommand::kReload},
    {"shift_f5", GDK_KEY_F5, kShift, ViewCommand::kReloadBypassingCache},
    {"ctrl_f5", GDK_KEY_F5, kCtrl, ViewCommand::kReloadBypassingCache},
    {"ctrl_r", GDK_KEY_r, kCtrl, ViewCommand::kReload},
    // With Shift held, GDK reports the upper-case keyval.
    {"ctrl_shift_r", GDK_KEY_R, kCtrl | kShift, ViewCommand::kReloadBypassingCache},
    {"plain_r_is_typing", GDK_KEY_r, 0, ViewCommand::kNone},
    {"alt_r", GDK_KEY_r, kAlt, ViewCommand::kNone},
    {"alt_left", GDK_KEY_Left, kAlt, ViewCommand::kBack},
    {"alt_right", GDK_KEY_Right, kAlt, ViewCommand::kForward},
    // X11: GDK adds the virtual Meta modifier when Alt and Meta share Mod1.
    {"alt_left_with_virtual_meta", GDK_KEY_Left, kAlt | GDK_META_MASK, ViewCommand::kBack},
    {"keypad_alt_left", GDK_KEY_KP_Left, kAlt, ViewCommand::kBack},
    {"plain_left_scrolls", GDK_KEY_Left, 0, ViewCommand::kNone},
    {"ctrl_alt_left", GDK_KEY_Left, kCtrl | kAlt, ViewCommand::kNone},
    {"browser_back_key", GDK_KEY_Back, 0, ViewCommand::kBack},
    {"browser_forward_key", GDK_KEY_Forward, 0, ViewCommand::kForward},
    {"ctrl_plus_typed_with_shift", GDK_KEY_plus, kCtrl | kShift, ViewCommand::kZoomIn},
    {"ctrl_equal", GDK_KEY_equal, kCtrl, ViewCommand::kZoomIn},
    {"ctrl_keypad_add", GDK_KEY_KP_Add, kCtrl, ViewCommand::kZoomIn},
    {"ctrl_minus", GDK_KEY_minus, kCtrl, ViewCommand::kZoomOut},
    {"ctrl_keypad_subtract", GDK_KEY_KP_Subtract, kCtrl, ViewCommand::kZoomOut},
    {"ctrl_0", GDK_KEY_0, kCtrl, ViewCommand::kZoomReset},
    {"ctrl_keypad_0_num_lock_off", GDK_KEY_KP_Insert, kCtrl, ViewCommand::kZoomReset},
    {"plain_minus_is_typing", GDK_KEY_minus, 0, ViewCommand::kNone},
    {"ctrl_f", GDK_KEY_f, kCtrl, ViewCommand::kFind},
    {"ctrl_p", GDK_KEY_p, kCtrl, ViewCommand::kPrint},
    {"ctrl_shift_p", GDK_KEY_P, kCtrl | kShift, ViewCommand::kNone},
    // Num Lock (Mod2) is not a modifier a user means.
    {"f5_with_num_lock", GDK_KEY_F5, GDK_MOD2_MASK, ViewCommand::kReload},
    {"super_r", GDK_KEY_r, GDK_SUPER_MASK, ViewCommand::kNone},
    // No developer tools.
    {"f12", GDK_KEY_F12, 0, ViewCommand::kNone},
    {"ctrl_shift_i", GDK_KEY_I, kCtrl | kShift, ViewCommand::kNone},
};

class KeyCommandTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCommandTest, MapsTheKeyToItsCommand) {
  EXPECT_EQ(command_for_key(GetParam().keyval, static_cast<GdkModifierType>(GetParam().state)),
            GetParam().expected);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, KeyCommandTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ZoomCase {
  const char* name;
  double current;
  // 1 asks for the next larger step, -1 for the next smaller.
  int direction;
  double expected;
};

// The rows fix the ends of the scale at 0.25 and 5.0 and the run 0.9, 1.0, 1.1, 1.25 in its
// middle. From 1.2, which is no step, zooming in gives 1.25 and zooming out 1.1. From 1.0999999 a
// bare search for the first larger step would find 1.1 and the zoom would seem stuck; the expected
// 1.25 requires a tolerance when the current level is compared.
const ZoomCase kZoomCases[] = {
    {"in_from_normal", 1.0, 1, 1.1},
    {"out_from_normal", 1.0, -1, 0.9},
    {"in_at_the_top_stays", 5.0, 1, 5.0},
    {"out_at_the_bottom_stays", 0.25, -1, 0.25},
    // A level the engine rounded slightly is still that step.
    {"in_from_a_rounded_step", 1.0999999, 1, 1.25},
    {"out_from_between_steps", 1.2, -1, 1.1},
    {"in_from_between_steps", 1.2, 1, 1.25},
};

class ZoomStepTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomStepTest, GoesToTheNeighbouringStep) {
  // This comparison allows only a few units in the last place, so the result has to be the step
  // itself, not a level near it.
  EXPECT_DOUBLE_EQ(next_zoom_level(GetParam().current, GetParam().direction),
                   GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomStepTest, ::testing::ValuesIn(kZoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
