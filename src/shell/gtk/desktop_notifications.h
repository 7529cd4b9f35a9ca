// Web notifications as desktop notifications: what a page shows with `new Notification(...)`
// (once the user allowed it, see permission_prompts.h) goes to the desktop's notification service
// (org.freedesktop.Notifications on the session bus, through GDBus) under the application's name
// and icon. Clicking a notification raises the window that showed it and fires the page's click
// event; a notification the page closes is withdrawn from the desktop.
//
// A page's title goes out as the summary, which the notification specification makes plain text;
// its body is escaped (g_markup_escape_text) for a server that renders markup in bodies (the
// "body-markup" capability, asked with GetCapabilities before the first notification), so that a
// page's <a href>, <img src> or <b> reach the desktop as the text the page gave. A page may show
// at most 10 notifications in 10 s (per origin); the rest are dropped, with one line on stderr
// per burst.
//
// Every bus call is asynchronous, so the UI thread never waits for the bus. Without a session bus
// or a notification service, notifications are dropped; has_service tells beforehand whether
// one is there, so that a page is not allowed what cannot be shown.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "src/context/window_icon.h"
#include "src/shell/burst_limit.h"

namespace vc::shell::gtk {

class DesktopNotifications {
 public:
  // Connects to the session bus (asynchronously). app_name: the name the desktop shows;
  // desktop_entry: the desktop file's name without ".desktop"; icon: the application icon, sent
  // as image data. UI thread.
  DesktopNotifications(std::string app_name, std::string desktop_entry, context::WindowIcon icon);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows notification, from a page of origin, on the desktop (unless origin has shown too many
  // lately); a click raises window. UI thread.
  void show(WebKitNotification* notification, GtkWindow* window, const std::string& origin);

  // Calls done(true) once it is known that a notification service is there (a name owner of
  // org.freedesktop.Notifications, or a service the bus can start under that name), done(false)
  // when there is none or no session bus. Asked afresh each time (a service may come or go);
  // done runs later on the UI thread, never from inside this call, and never once this object
  // is gone. UI thread.
  void has_service(std::function<void(bool)> done);

  struct State;

 private:
  std::shared_ptr<State> state_;
  BurstLimit limit_;
};

}  // namespace vc::shell::gtk
