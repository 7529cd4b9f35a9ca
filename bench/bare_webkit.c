// Bare WebKitGTK program that bench/startup compares the shell with: one GtkWindow holding one
// WebKitWebView of the shell's inner size, an ephemeral profile, the address given on the command
// line, nothing else. It is the floor any WebKitGTK shell starts from.
//
// With --sandbox it runs the engine as the shell does, and still does nothing else: web processes
// in the engine's sandbox (bubblewrap) and the profile on disk (the default website data manager,
// in $XDG_DATA_HOME and $XDG_CACHE_HOME). That is the floor of a shell that must keep its profile
// and sandbox its web processes.
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const gboolean sandboxed = argc == 3 && g_strcmp0(argv[1], "--sandbox") == 0;
  if (argc != 2 && !sandboxed) {
    fprintf(stderr, "usage: bare_webkit [--sandbox] URL\n");
    return 2;
  }
  const char* address = argv[argc - 1];
  // transfer full; the view takes its own reference.
  g_autoptr(WebKitWebContext) context =
      sandboxed ? webkit_web_context_new() : webkit_web_context_new_ephemeral();
  if (sandboxed) webkit_web_context_set_sandbox_enabled(context, TRUE);
  // transfer none (floating); the window sinks it when the view is added.
  GtkWidget* view = webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare_webkit");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
