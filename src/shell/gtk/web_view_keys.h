// The keys, mouse buttons and wheel a user expects in a desktop web view: reload (F5, Ctrl+R;
// with Shift or Ctrl+F5 past the cache), back and forward (Alt+Left/Right, the browser keys,
// mouse buttons 8 and 9), zoom for the session (Ctrl+plus/minus/0, Ctrl+wheel), find in page
// (Ctrl+F) and print (Ctrl+P). There are no developer-tool keys.
//
// The page sees every key first: the engine hands a key back to GTK only when the page did not
// use it (no preventDefault(), no text field took it), and only those keys reach this handler.
// The exception is Alt+Left/Right: the engine counts every arrow key as used, so these two act
// before the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace vc::shell::gtk {

class FindBar;
class PageRecovery;

enum class ViewCommand {
  kNone,
  kReload,
  kReloadBypassingCache,
  kBack,
  kForward,
  kZoomIn,
  kZoomOut,
  kZoomReset,
  kFind,
  kPrint,
};

// The command of a key press (keyval and modifier state as GDK reports them). Modifiers other
// than Shift, Ctrl and Alt (Super, Num Lock ...) make no command. Pure.
ViewCommand command_for_key(guint keyval, GdkModifierType state);

// The zoom level one step in from current (direction > 0) or out (< 0), along the steps desktop
// browsers use from 25 % to 500 %; stays at the ends. Pure.
double next_zoom_level(double current, int direction);

class WebViewKeys {
 public:
  // view, find bar and recovery must outlive the handler; print opens the print dialog
  // (window_printing.h).
  WebViewKeys(WebKitWebView* view, FindBar& find_bar, PageRecovery& recovery,
              std::function<void()> print);
  WebViewKeys(const WebViewKeys&) = delete;
  WebViewKeys& operator=(const WebViewKeys&) = delete;

  // The view's input, from its host; UI thread only. Each returns TRUE when it used the event.
  // key_before_page: a key for the view, before the page sees it; key_not_used_by_page: a key
  // that the engine handed back unused; button_pressed and scrolled: before the page sees them
  // (it gets no say over these, as in a browser).
  gboolean key_before_page(const GdkEventKey& event);
  gboolean key_not_used_by_page(const GdkEventKey& event);
  gboolean button_pressed(const GdkEventButton& event);
  gboolean scrolled(const GdkEventScroll& event);

 private:
  void run(ViewCommand command);

  WebKitWebView* view_;  // (transfer none): owned by the host
  FindBar& find_bar_;
  PageRecovery& recovery_;
  std::function<void()> print_;
};

}  // namespace vc::shell::gtk
