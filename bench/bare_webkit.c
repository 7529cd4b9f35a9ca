// Bare WebKitGTK program that bench/startup compares the shell with: one GtkWindow holding one
// WebKitWebView of the shell's inner size, an ephemeral profile, the address given on the command
// line, nothing else. It is the floor any WebKitGTK shell starts from.
//
// With --sandbox it runs the engine as the shell does, and still does nothing else: web processes
// in the engine's sandbox (bubblewrap) and the profile on disk (the default website data manager,
// in $XDG_DATA_HOME and $XDG_CACHE_HOME). That is the floor of a shell that must keep its profile
// and sandbox its web processes.
//
// With --acceleration=never, on-demand or always it sets the engine's hardware-acceleration
// policy on the view's settings (bench/idle_cpu compares them); the engine's default otherwise.
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* const kPolicies[] = {"on-demand", "always", "never"};  // the enum's order

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gboolean sandboxed = FALSE;
  int policy = -1;
  int next = 1;
  for (; next < argc - 1; ++next) {
    if (g_strcmp0(argv[next], "--sandbox") == 0) {
      sandboxed = TRUE;
    } else if (g_str_has_prefix(argv[next], "--acceleration=")) {
      for (int p = 0; p < 3; ++p) {
        if (g_strcmp0(argv[next] + strlen("--acceleration="), kPolicies[p]) == 0) policy = p;
      }
      if (policy < 0) break;
    } else {
      break;
    }
  }
  if (next != argc - 1) {
    fprintf(stderr,
            "usage: bare_webkit [--sandbox] [--acceleration=never|on-demand|always] URL\n");
    return 2;
  }
  const char* address = argv[argc - 1];
  // transfer full; the view takes its own reference.
  g_autoptr(WebKitWebContext) context =
      sandboxed ? webkit_web_context_new() : webkit_web_context_new_ephemeral();
  if (sandboxed) webkit_web_context_set_sandbox_enabled(context, TRUE);
  // transfer none (floating); the window sinks it when the view is added.
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (policy >= 0) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        (WebKitHardwareAccelerationPolicy)policy);
  }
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
