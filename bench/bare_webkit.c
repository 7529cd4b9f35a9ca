// Bare WebKitGTK program that bench/startup compares the shell with: one GtkWindow holding one
// WebKitWebView of the shell's inner size, an ephemeral profile, the address given on the command
// line, nothing else. It is the floor any WebKitGTK shell starts from.
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    fprintf(stderr, "usage: bare_webkit URL\n");
    return 2;
  }
  // transfer full; the view takes its own reference.
  g_autoptr(WebKitWebContext) context = webkit_web_context_new_ephemeral();
  // transfer none (floating); the window sinks it when the view is added.
  GtkWidget* view = webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare_webkit");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
