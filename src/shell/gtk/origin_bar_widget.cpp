#include "src/shell/gtk/origin_bar_widget.h"

namespace vc::shell::gtk {
namespace {

void on_back_clicked(GtkButton*, gpointer back) noexcept {
  (*static_cast<std::function<void()>*>(back))();
}

}  // namespace

GtkWidget* make_origin_bar(const OriginBar& bar, const std::string& product_name,
                           std::function<void()> back) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_margin_start(row, 4);
  gtk_widget_set_margin_end(row, 8);
  gtk_widget_set_margin_top(row, 2);
  gtk_widget_set_margin_bottom(row, 2);

  g_autofree char* back_text = g_strdup_printf("Back to %s", product_name.c_str());
  GtkWidget* button = gtk_button_new_with_label(back_text);
  gtk_widget_set_focus_on_click(button, FALSE);
  // The callback goes with the button, when the bar goes.
  g_signal_connect_data(button, "clicked", G_CALLBACK(on_back_clicked),
                        new std::function<void()>(std::move(back)),
                        +[](gpointer data, GClosure*) noexcept {
                          delete static_cast<std::function<void()>*>(data);
                        },
                        GConnectFlags{});
  gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);

  // The host keeps its end in view when the window is narrow: that is the part that names who
  // runs the site.
  GtkWidget* origin = gtk_label_new(bar.origin.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(origin), PANGO_ELLIPSIZE_START);
  gtk_label_set_xalign(GTK_LABEL(origin), 0);
  gtk_box_pack_start(GTK_BOX(row), origin, FALSE, TRUE, 0);
  if (!bar.note.empty()) {
    GtkWidget* note = gtk_label_new(nullptr);
    g_autofree char* markup = g_markup_printf_escaped("<b>%s</b>", bar.note.c_str());
    gtk_label_set_markup(GTK_LABEL(note), markup);
    gtk_box_pack_start(GTK_BOX(row), note, FALSE, FALSE, 0);
  }

  // A line sets the bar apart from the page below it.
  GtkWidget* bar_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(bar_box), row, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_box), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE,
                     FALSE, 0);
  return bar_box;
}

}  // namespace vc::shell::gtk
