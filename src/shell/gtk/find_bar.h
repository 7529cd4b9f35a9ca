// A find-in-page bar in a strip of its own under the web view, as desktop browsers have one: a
// search field, previous and next buttons and a close button. Typing searches as you type (case-insensitive, wrapping
// round); Enter or Ctrl+G goes to the next match, Shift+Enter or Ctrl+Shift+G to the previous
// one; Escape or the close button ends the search and gives the keyboard back to the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class FindBar {
 public:
  // column: the box of the window's layout that holds view; the bar goes in under the view there
  // once it is first opened. Both must outlive the bar.
  FindBar(GtkBox* column, WebKitWebView* view);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Shows the bar (or keeps it) and puts the keyboard into its field, text selected.
  void open();
  // Hides the bar, clears the highlights and gives the keyboard back to the view.
  void close();

  // Entry points for the trampolines; UI thread only.
  void search_changed();
  void find_next();
  void find_previous();
  gboolean entry_key_pressed(const GdkEventKey& event);
  void found(bool found);
  void selection_changed();
  void entry_touched();
  void slide_ended();

 private:
  // Makes the bar's widgets and puts them, hidden, over the view; once, on the first open().
  void build();

  WebKitWebView* view_;          // (transfer none): owned by the host
  WebKitFindController* find_;   // (transfer none): owned by the view
  GtkBox* column_;               // (transfer none): owned by the window
  GtkWidget* revealer_ = nullptr;  // (transfer none): owned by the column; null until built
  GtkWidget* entry_ = nullptr;     // (transfer none): owned by the bar's box
  GtkWidget* status_ = nullptr;    // (transfer none)
  // From open() until the user types or clicks into the field: its text stands selected, so
  // that the first key typed replaces the last search.
  bool replace_pending_ = false;
  SignalConnection changed_;
  SignalConnection activate_;
  SignalConnection next_match_;
  SignalConnection previous_match_;
  SignalConnection stop_search_;
  SignalConnection entry_key_;
  SignalConnection entry_button_;
  SignalConnection entry_selection_;
  SignalConnection child_revealed_;
  SignalConnection next_clicked_;
  SignalConnection previous_clicked_;
  SignalConnection close_clicked_;
  SignalConnection found_text_;
  SignalConnection failed_;
};

}  // namespace vc::shell::gtk
