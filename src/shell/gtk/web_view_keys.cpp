#include "src/shell/gtk/web_view_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "src/shell/gtk/find_bar.h"
#include "src/shell/gtk/page_recovery.h"

namespace vc::shell::gtk {
namespace {

constexpr std::array<double, 17> kZoomLevels = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                1.25, 1.5,  1.75, 2.0, 2.5,  3.0, 4.0, 5.0};

// The mouse's back and forward (thumb) buttons as X numbers them.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

}  // namespace

ViewCommand command_for_key(guint keyval, GdkModifierType state) {
  guint mods = state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK |
                        GDK_HYPER_MASK | GDK_META_MASK);
  // On X11, GDK adds the virtual Meta modifier to Alt when the keymap maps both to Mod1.
  if (mods & GDK_MOD1_MASK) mods &= ~GDK_META_MASK;
  const bool shift = mods & GDK_SHIFT_MASK;
  const guint key = gdk_keyval_to_lower(keyval);
  // Ctrl with or without Shift: Shift is how plus is typed on many layouts.
  const bool ctrl = (mods & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
  const bool alt_only = mods == GDK_MOD1_MASK;
  const bool none = mods == 0;
  switch (key) {
    case GDK_KEY_F5:
      if (none) return ViewCommand::kReload;
      if (mods == GDK_SHIFT_MASK || mods == GDK_CONTROL_MASK) {
        return ViewCommand::kReloadBypassingCache;
      }
      return ViewCommand::kNone;
    case GDK_KEY_Reload:
      return none ? ViewCommand::kReload : ViewCommand::kNone;
    case GDK_KEY_r:
      if (!ctrl) return ViewCommand::kNone;
      return shift ? ViewCommand::kReloadBypassingCache : ViewCommand::kReload;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return alt_only ? ViewCommand::kBack : ViewCommand::kNone;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return alt_only ? ViewCommand::kForward : ViewCommand::kNone;
    case GDK_KEY_Back:
      return none ? ViewCommand::kBack : ViewCommand::kNone;
    case GDK_KEY_Forward:
      return none ? ViewCommand::kForward : ViewCommand::kNone;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return ctrl ? ViewCommand::kZoomIn : ViewCommand::kNone;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      return ctrl ? ViewCommand::kZoomOut : ViewCommand::kNone;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:  // keypad 0 with Num Lock off
      return ctrl && !shift ? ViewCommand::kZoomReset : ViewCommand::kNone;
    case GDK_KEY_f:
      return ctrl && !shift ? ViewCommand::kFind : ViewCommand::kNone;
    case GDK_KEY_p:
      return ctrl && !shift ? ViewCommand::kPrint : ViewCommand::kNone;
    default:
      return ViewCommand::kNone;
  }
}

double next_zoom_level(double current, int direction) {
  // The first step past current in the wanted direction; a level between two steps (or one
  // rounded by the engine) goes to the neighbouring step, never to itself.
  constexpr double kSame = 0.001;
  if (direction > 0) {
    for (double level : kZoomLevels) {
      if (level > current + kSame) return level;
    }
    return kZoomLevels.back();
  }
  for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level) {
    if (*level < current - kSame) return *level;
  }
  return kZoomLevels.front();
}

WebViewKeys::WebViewKeys(WebKitWebView* view, FindBar& find_bar, PageRecovery& recovery,
                         std::function<void()> print)
    : view_(view), find_bar_(find_bar), recovery_(recovery), print_(std::move(print)) {}

gboolean WebViewKeys::key_before_page(const GdkEventKey& event) {
  // The engine's web process takes every arrow key as used (it scrolls, or tries to), so Alt+Left
  // and Alt+Right would never come back: those two act before the page sees them.
  switch (event.keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: break;
    default: return FALSE;
  }
  const ViewCommand command =
      command_for_key(event.keyval, static_cast<GdkModifierType>(event.state));
  if (command == ViewCommand::kNone) return FALSE;
  run(command);
  return TRUE;
}

gboolean WebViewKeys::key_not_used_by_page(const GdkEventKey& event) {
  ViewCommand command = command_for_key(event.keyval, static_cast<GdkModifierType>(event.state));
  // On a failure page Enter does what its button does.
  if (command == ViewCommand::kNone && recovery_.failed_address() &&
      (event.state & gtk_accelerator_get_default_mod_mask()) == 0 &&
      (event.keyval == GDK_KEY_Return || event.keyval == GDK_KEY_KP_Enter)) {
    command = ViewCommand::kReload;
  }
  if (command == ViewCommand::kNone) return FALSE;
  run(command);
  return TRUE;
}

gboolean WebViewKeys::button_pressed(const GdkEventButton& event) {
  if (event.type != GDK_BUTTON_PRESS) return FALSE;
  if (event.button == kBackButton) {
    run(ViewCommand::kBack);
    return TRUE;
  }
  if (event.button == kForwardButton) {
    run(ViewCommand::kForward);
    return TRUE;
  }
  return FALSE;
}

gboolean WebViewKeys::scrolled(const GdkEventScroll& event) {
  if ((event.state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
  int direction = 0;
  if (event.direction == GDK_SCROLL_UP) direction = 1;
  if (event.direction == GDK_SCROLL_DOWN) direction = -1;
  if (event.direction == GDK_SCROLL_SMOOTH && event.delta_y != 0) {
    direction = event.delta_y < 0 ? 1 : -1;
  }
  if (direction == 0) return FALSE;
  run(direction > 0 ? ViewCommand::kZoomIn : ViewCommand::kZoomOut);
  return TRUE;
}

void WebViewKeys::run(ViewCommand command) {
  switch (command) {
    case ViewCommand::kReload:
    case ViewCommand::kReloadBypassingCache:
      // A failure page stands for an address that was never loaded: load that one.
      if (recovery_.failed_address()) {
        recovery_.retry();
      } else if (command == ViewCommand::kReload) {
        webkit_web_view_reload(view_);
      } else {
        webkit_web_view_reload_bypass_cache(view_);
      }
      return;
    case ViewCommand::kBack:
      if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
      return;
    case ViewCommand::kForward:
      if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
      return;
    case ViewCommand::kZoomIn:
    case ViewCommand::kZoomOut:
      // The level belongs to this view for this run only; nothing stores it.
      webkit_web_view_set_zoom_level(
          view_, next_zoom_level(webkit_web_view_get_zoom_level(view_),
                                 command == ViewCommand::kZoomIn ? 1 : -1));
      return;
    case ViewCommand::kZoomReset:
      webkit_web_view_set_zoom_level(view_, 1.0);
      return;
    case ViewCommand::kFind:
      find_bar_.open();
      return;
    case ViewCommand::kPrint:
      // Never throttled and needs no activation: the user asked.
      print_();
      return;
    case ViewCommand::kNone:
      return;
  }
}

}  // namespace vc::shell::gtk
