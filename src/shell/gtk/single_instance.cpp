#include "src/shell/gtk/single_instance.h"

#include <utility>

namespace vc::shell::gtk {
namespace {

void on_activate(GApplication*, gpointer instance) noexcept {
  static_cast<SingleInstance*>(instance)->activate();
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& app_id,
                                                      std::function<void()> activated) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance);
  instance->activated_ = std::move(activated);
  // (transfer full)
  instance->application_ = GObjectRef<GtkApplication>::adopt(
      gtk_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GApplication* application = G_APPLICATION(instance->application_.get());
  instance->activate_ =
      SignalConnection(application, "activate", G_CALLBACK(on_activate), instance.get());
  // NOTE: registering asks the bus for the name and waits for its answer (a few milliseconds, on
  // a bus that is there). Without a session bus GApplication goes on as the only instance it
  // knows of; the profile lock then keeps a second process away.
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_printerr("vellumcove: could not register on the session bus, so a second start will not "
               "find this one there: %s\n", error->message);
    return instance;
  }
  if (!g_application_get_is_remote(application)) return instance;
  // Another process has the name: it shows its window. The call is sent without waiting for
  // an answer, so it is flushed before this process ends.
  g_application_activate(application);
  if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {  // (transfer none)
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return nullptr;
}

}  // namespace vc::shell::gtk
