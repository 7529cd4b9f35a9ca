#include "src/shell/gtk/desktop_notifications.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/ui_thread.h"
#include "src/shell/gtk/window_events.h"

namespace vc::shell::gtk {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// The action a notification server invokes when the notification itself is clicked.
constexpr char kDefaultAction[] = "default";
// The bus itself, asked whether the service is there.
constexpr char kBus[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
// How many shown notifications are remembered for their clicks.
constexpr size_t kMaxRemembered = 64;
// The server's capability of rendering markup in bodies.
constexpr char kBodyMarkup[] = "body-markup";
// How many notifications a page may show in a window of time.
constexpr size_t kShownPerWindow = 10;
constexpr auto kWindow = std::chrono::seconds(10);

}  // namespace

// Shared with the bus callbacks, which hold it weakly: the object may be gone when they run.
struct DesktopNotifications::State : std::enable_shared_from_this<State> {
  std::string app_name;
  std::string desktop_entry;
  context::WindowIcon icon;
  GObjectRef<GCancellable> cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  GObjectRef<GDBusConnection> bus;
  guint signals = 0;
  bool connecting = true;
  // Whether the server renders markup in bodies; unknown until GetCapabilities answers.
  std::optional<bool> body_markup;
  bool asking_capabilities = false;
  // Asked for before the bus was ready, or before the server's capabilities were known.
  std::vector<std::pair<GObjectRef<WebKitNotification>, WeakObjectRef>> waiting;
  std::vector<std::function<void(bool)>> waiting_checks;
  struct Shown {
    GObjectRef<WebKitNotification> notification;
    WeakObjectRef window;
    gulong closed_handler = 0;
  };
  // By the server's notification id.
  std::map<guint32, Shown> shown;

  // Sends notification once the server's capabilities are known.
  void send(WebKitNotification* notification, WeakObjectRef window);
  void notify(WebKitNotification* notification, WeakObjectRef window);
  void ask_capabilities();
  void forget(guint32 id);
  void check_service(std::function<void(bool)> done);
};

namespace {

using Weak = std::weak_ptr<DesktopNotifications::State>;

Weak* weak_copy(const std::shared_ptr<DesktopNotifications::State>& state) {
  return new Weak(state);
}

// Takes over a heap weak pointer handed to a callback, and locks it.
std::shared_ptr<DesktopNotifications::State> take(gpointer data) {
  std::unique_ptr<Weak> weak(static_cast<Weak*>(data));
  return weak->lock();
}

// The icon as the notification specification's "image-data" hint: (iiibiiay) width, height,
// row stride, has alpha, bits per sample, channels, pixels.
GVariant* image_data(const context::WindowIcon& icon) {
  GVariant* pixels =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.pixels.data(), icon.pixels.size(), 1);
  return g_variant_new("(iiibii@ay)", static_cast<gint32>(icon.width),
                       static_cast<gint32>(icon.height), static_cast<gint32>(icon.width * 4), TRUE,
                       8, 4, pixels);
}

void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
               GVariant* parameters, gpointer data) noexcept {
  auto* state = static_cast<DesktopNotifications::State*>(data);
  if (g_str_equal(signal, "ActionInvoked") &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto found = state->shown.find(id);
    if (found == state->shown.end() || !g_str_equal(action, kDefaultAction)) return;
    if (auto window = found->second.window.lock<GtkWindow>()) present_window(window.get());
    // Fires the page's click event; the notification stays known until the server closes it.
    webkit_notification_clicked(found->second.notification.get());
  } else if (g_str_equal(signal, "NotificationClosed") &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    state->forget(id);
  }
}

void on_closed_by_page(WebKitNotification* notification, gpointer data) noexcept {
  auto* state = static_cast<DesktopNotifications::State*>(data);
  for (const auto& [id, shown] : state->shown) {
    if (shown.notification.get() != notification) continue;
    g_dbus_connection_call(state->bus.get(), kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           state->cancellable.get(), nullptr, nullptr);
    state->forget(id);
    return;
  }
}

struct NotifyCall {
  Weak state;
  GObjectRef<WebKitNotification> notification;
  WeakObjectRef window;
};

void on_notified(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  auto state = call->state.lock();
  if (!reply || !state) return;  // no notification service: dropped
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  gulong closed = g_signal_connect(call->notification.get(), "closed",
                                   G_CALLBACK(on_closed_by_page), state.get());
  state->shown[id] = {std::move(call->notification), std::move(call->window), closed};
  // A server that never reports closing must not make the list grow without end: the oldest
  // (lowest id) is forgotten; its click then does nothing.
  if (state->shown.size() > kMaxRemembered) state->forget(state->shown.begin()->first);
}

void on_bus_ready(GObject*, GAsyncResult* result, gpointer data) noexcept {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);  // (transfer full)
  auto state = take(data);
  if (!state) {
    g_clear_object(&bus);
    return;
  }
  state->connecting = false;
  auto waiting = std::exchange(state->waiting, {});
  auto checks = std::exchange(state->waiting_checks, {});
  if (!bus) {  // no session bus: notifications are dropped
    for (auto& done : checks) done(false);
    return;
  }
  state->bus = GObjectRef<GDBusConnection>::adopt(bus);
  state->signals =
      g_dbus_connection_signal_subscribe(bus, kService, kInterface, nullptr, kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_signal, state.get(), nullptr);
  for (auto& [notification, window] : waiting) state->send(notification.get(), window);
  for (auto& done : checks) state->check_service(std::move(done));
}

void on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  auto state = take(data);
  if (!state) return;
  state->asking_capabilities = false;
  // NOTE: a server that does not answer is taken to render markup: an escaped body shown as
  // text is a cosmetic fault, a page's markup rendered is not.
  bool markup = !reply;
  if (reply) {
    g_autofree const char** capabilities = nullptr;  // the strings belong to reply
    g_variant_get(reply, "(^a&s)", &capabilities);
    for (const char** capability = capabilities; capability && *capability; ++capability) {
      if (g_str_equal(*capability, kBodyMarkup)) markup = true;
    }
  }
  state->body_markup = markup;
  for (auto& [notification, window] : std::exchange(state->waiting, {})) {
    state->notify(notification.get(), std::move(window));
  }
}

struct ServiceCheck {
  Weak state;
  std::function<void(bool)> done;
};

void on_activatable_names(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<ServiceCheck> check(static_cast<ServiceCheck*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (!check->state.lock()) return;
  bool activatable = false;
  if (reply) {
    g_autofree const char** names = nullptr;  // the strings belong to reply
    g_variant_get(reply, "(^a&s)", &names);
    for (const char** name = names; name && *name; ++name) {
      if (g_str_equal(*name, kService)) activatable = true;
    }
  }
  check->done(activatable);
}

void on_name_has_owner(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<ServiceCheck> check(static_cast<ServiceCheck*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  auto state = check->state.lock();
  if (!state) return;
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply, "(b)", &owned);
  if (owned) {
    check->done(true);
    return;
  }
  // No owner now: a desktop's bus may still start one on the first call.
  g_dbus_connection_call(state->bus.get(), kBus, kBusPath, kBus, "ListActivatableNames", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         state->cancellable.get(), on_activatable_names, check.release());
}

}  // namespace

void DesktopNotifications::State::send(WebKitNotification* notification, WeakObjectRef window) {
  if (body_markup) {
    notify(notification, std::move(window));
    return;
  }
  waiting.emplace_back(GObjectRef<WebKitNotification>::retain(notification), std::move(window));
  if (!asking_capabilities) ask_capabilities();
}

void DesktopNotifications::State::ask_capabilities() {
  asking_capabilities = true;
  // NOTE: asked once, before the first notification (which also starts a service the bus
  // activates), not at start: a page that shows none starts no notification server.
  g_dbus_connection_call(bus.get(), kService, kPath, kInterface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                         on_capabilities, weak_copy(shared_from_this()));
}

void DesktopNotifications::State::notify(WebKitNotification* notification,
                                         WeakObjectRef window) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(desktop_entry.c_str()));
  if (icon.width > 0 && icon.pixels.size() == size_t{icon.width} * icon.height * 4) {
    g_variant_builder_add(&hints, "{sv}", "image-data", image_data(icon));
  }
  const char* title = webkit_notification_get_title(notification);  // (transfer none)
  const char* body = webkit_notification_get_body(notification);    // (transfer none)
  // The summary is plain text to every server; only the body may be read as markup.
  g_autofree char* escaped = *body_markup ? g_markup_escape_text(body ? body : "", -1) : nullptr;
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", title ? title : "",
                    escaped ? escaped : (body ? body : ""), &actions, &hints, -1);
  auto* call = new NotifyCall{
      weak_from_this(), GObjectRef<WebKitNotification>::retain(notification), std::move(window)};
  g_dbus_connection_call(bus.get(), kService, kPath, kInterface, "Notify", parameters,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                         on_notified, call);
}

void DesktopNotifications::State::check_service(std::function<void(bool)> done) {
  auto* check = new ServiceCheck{weak_from_this(), std::move(done)};
  g_dbus_connection_call(bus.get(), kBus, kBusPath, kBus, "NameHasOwner",
                         g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), on_name_has_owner, check);
}

void DesktopNotifications::State::forget(guint32 id) {
  auto found = shown.find(id);
  if (found == shown.end()) return;
  g_signal_handler_disconnect(found->second.notification.get(), found->second.closed_handler);
  shown.erase(found);
}

DesktopNotifications::DesktopNotifications(std::string app_name, std::string desktop_entry,
                                           context::WindowIcon icon)
    : state_(std::make_shared<State>()), limit_(kShownPerWindow, kWindow) {
  state_->app_name = std::move(app_name);
  state_->desktop_entry = std::move(desktop_entry);
  state_->icon = icon;
  g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable.get(), on_bus_ready, weak_copy(state_));
}

DesktopNotifications::~DesktopNotifications() {
  g_cancellable_cancel(state_->cancellable.get());
  if (state_->bus && state_->signals) {
    g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->signals);
  }
  for (const auto& [id, shown] : state_->shown) {
    g_signal_handler_disconnect(shown.notification.get(), shown.closed_handler);
  }
}

void DesktopNotifications::show(WebKitNotification* notification, GtkWindow* window,
                                const std::string& origin) {
  switch (limit_.event(origin, BurstLimit::Clock::now())) {
    case BurstLimit::Verdict::kAdmit:
      break;
    case BurstLimit::Verdict::kDropAndSay:
      std::fprintf(stderr,
                   "vellumcove: %s shows more than %zu notifications in %lld s; the rest are "
                   "dropped until it slows down\n",
                   origin.c_str(), kShownPerWindow, static_cast<long long>(kWindow.count()));
      return;
    case BurstLimit::Verdict::kDrop:
      return;
  }
  WeakObjectRef weak_window(window);
  if (state_->connecting) {
    state_->waiting.emplace_back(GObjectRef<WebKitNotification>::retain(notification),
                                 std::move(weak_window));
    return;
  }
  if (state_->bus) state_->send(notification, std::move(weak_window));
}

void DesktopNotifications::has_service(std::function<void(bool)> done) {
  if (state_->connecting) {
    state_->waiting_checks.push_back(std::move(done));
  } else if (state_->bus) {
    state_->check_service(std::move(done));
  } else {
    // No session bus, known already; still answered later, as the contract says.
    post_to_ui([weak = Weak(state_), done = std::move(done)] {
      if (weak.lock()) done(false);
    });
  }
}

}  // namespace vc::shell::gtk
