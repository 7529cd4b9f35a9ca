#include "src/shell/gtk/find_bar.h"

namespace vc::shell::gtk {
namespace {

FindBar* bar(gpointer data) { return static_cast<FindBar*>(data); }

void on_search_changed(GtkSearchEntry*, gpointer data) noexcept { bar(data)->search_changed(); }
void on_next(gpointer, gpointer data) noexcept { bar(data)->find_next(); }
void on_previous(gpointer, gpointer data) noexcept { bar(data)->find_previous(); }
void on_stop(gpointer, gpointer data) noexcept { bar(data)->close(); }

gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  return bar(data)->entry_key_pressed(*event);
}

gboolean on_entry_button(GtkWidget*, GdkEventButton*, gpointer data) noexcept {
  bar(data)->entry_touched();
  return FALSE;
}

void on_entry_selection(GObject*, GParamSpec*, gpointer data) noexcept {
  bar(data)->selection_changed();
}

void on_child_revealed(GObject*, GParamSpec*, gpointer data) noexcept {
  bar(data)->slide_ended();
}

void on_found_text(WebKitFindController*, guint, gpointer data) noexcept { bar(data)->found(true); }
void on_failed(WebKitFindController*, gpointer data) noexcept { bar(data)->found(false); }

GtkWidget* icon_button(const char* icon_name, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon_name, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_can_focus(button, FALSE);  // the keyboard stays in the field
  return button;
}

// Matches as a browser finds them: any case, from the end round to the start.
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE |
                                 WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindBar::FindBar(GtkBox* column, WebKitWebView* view)
    : view_(view), find_(webkit_web_view_get_find_controller(view)), column_(column) {}

void FindBar::build() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  g_object_set(box, "margin", 4, nullptr);
  entry_ = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), "Find in page");
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  status_ = gtk_label_new("");
  GtkWidget* previous = icon_button("go-up-symbolic", "Previous match (Shift+Enter)");
  GtkWidget* next = icon_button("go-down-symbolic", "Next match (Enter)");
  GtkWidget* close = icon_button("window-close-symbolic", "Close (Escape)");
  for (GtkWidget* child : {entry_, status_, previous, next, close}) {
    gtk_box_pack_start(GTK_BOX(box), child, FALSE, FALSE, 0);
  }

  // A strip of its own under the page, the width of the window, so that it covers none of the
  // page's own controls: the page is that much shorter while the bar is open. It comes and goes
  // at once, not in a slide, which would resize the page at every frame.
  GtkWidget* strip = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(strip), "background");
  gtk_box_pack_start(GTK_BOX(strip), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE,
                     0);
  gtk_box_pack_start(GTK_BOX(strip), box, FALSE, FALSE, 0);
  revealer_ = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer_), GTK_REVEALER_TRANSITION_TYPE_NONE);
  gtk_container_add(GTK_CONTAINER(revealer_), strip);
  gtk_box_pack_end(column_, revealer_, FALSE, FALSE, 0);

  changed_ = SignalConnection(entry_, "search-changed", G_CALLBACK(on_search_changed), this);
  activate_ = SignalConnection(entry_, "activate", G_CALLBACK(on_next), this);
  next_match_ = SignalConnection(entry_, "next-match", G_CALLBACK(on_next), this);
  previous_match_ = SignalConnection(entry_, "previous-match", G_CALLBACK(on_previous), this);
  stop_search_ = SignalConnection(entry_, "stop-search", G_CALLBACK(on_stop), this);
  entry_key_ = SignalConnection(entry_, "key-press-event", G_CALLBACK(on_entry_key), this);
  next_clicked_ = SignalConnection(next, "clicked", G_CALLBACK(on_next), this);
  previous_clicked_ = SignalConnection(previous, "clicked", G_CALLBACK(on_previous), this);
  close_clicked_ = SignalConnection(close, "clicked", G_CALLBACK(on_stop), this);
  entry_button_ = SignalConnection(entry_, "button-press-event", G_CALLBACK(on_entry_button),
                                   this);
  entry_selection_ = SignalConnection(entry_, "notify::selection-bound",
                                      G_CALLBACK(on_entry_selection), this);
  child_revealed_ = SignalConnection(revealer_, "notify::child-revealed",
                                     G_CALLBACK(on_child_revealed), this);
  found_text_ = SignalConnection(find_, "found-text", G_CALLBACK(on_found_text), this);
  failed_ = SignalConnection(find_, "failed-to-find-text", G_CALLBACK(on_failed), this);
}

void FindBar::open() {
  // Built on first use: most sessions never search, and the bar's widgets (the search field, its
  // icons and their theme lookups) would otherwise cost memory from the first frame.
  if (!revealer_) build();
  gtk_widget_show_all(revealer_);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
  gtk_widget_grab_focus(entry_);  // selects the field's text
  // The last search stays selected until the user types, so that typing replaces it.
  replace_pending_ = gtk_entry_get_text_length(GTK_ENTRY(entry_)) > 0;
  // The revealer maps its child only at the window's next frame. Until then the field would be
  // the focus without a window, and GTK drops the keys it is sent: realized now, it takes the
  // keys typed right after the shortcut.
  gtk_widget_realize(entry_);
}

void FindBar::selection_changed() {
  // A GtkEntry drops its selection when another client takes the PRIMARY selection, and the
  // view takes it whenever the page's selection changes, which it does as the keyboard leaves
  // the view. That comes a moment after the field has selected its text; the text is selected
  // again, as long as the user has not typed or clicked into the field since the bar opened.
  if (!replace_pending_) return;
  if (gtk_editable_get_selection_bounds(GTK_EDITABLE(entry_), nullptr, nullptr)) return;
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::entry_touched() { replace_pending_ = false; }

void FindBar::slide_ended() {
  // Closed: the bar is hidden once it has slid away, and the page has its whole height again.
  if (gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return;
  if (gtk_revealer_get_child_revealed(GTK_REVEALER(revealer_))) return;
  gtk_widget_hide(revealer_);
}

void FindBar::close() {
  if (!revealer_) return;  // never opened
  replace_pending_ = false;
  webkit_find_controller_search_finish(find_);
  gtk_label_set_text(GTK_LABEL(status_), "");
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), FALSE);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::search_changed() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));  // (transfer none)
  if (!text || !*text) {
    webkit_find_controller_search_finish(find_);
    gtk_label_set_text(GTK_LABEL(status_), "");
    return;
  }
  webkit_find_controller_search(find_, text, kFindOptions, G_MAXUINT);
}

void FindBar::find_next() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!text || !*text) return;
  // The controller only steps once a search for the text is on.
  if (g_strcmp0(webkit_find_controller_get_search_text(find_), text) != 0) {
    webkit_find_controller_search(find_, text, kFindOptions, G_MAXUINT);
    return;
  }
  webkit_find_controller_search_next(find_);
}

void FindBar::find_previous() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!text || !*text) return;
  if (g_strcmp0(webkit_find_controller_get_search_text(find_), text) != 0) {
    webkit_find_controller_search(find_, text, kFindOptions | WEBKIT_FIND_OPTIONS_BACKWARDS,
                                  G_MAXUINT);
    return;
  }
  webkit_find_controller_search_previous(find_);
}

gboolean FindBar::entry_key_pressed(const GdkEventKey& event) {
  entry_touched();
  const bool enter = event.keyval == GDK_KEY_Return || event.keyval == GDK_KEY_KP_Enter;
  if (enter && (event.state & GDK_SHIFT_MASK)) {
    find_previous();
    return TRUE;
  }
  return FALSE;  // Enter alone is the field's "activate"; Escape its "stop-search"
}

void FindBar::found(bool found) {
  gtk_label_set_text(GTK_LABEL(status_), found ? "" : "No matches");
}

}  // namespace vc::shell::gtk
