// Permission requests of pages: location, notifications, camera and microphone. A page of the
// app's own origins (app_origins.h) gets a native dialog naming its origin, with Allow and Deny;
// the answer holds for that origin and kind for the rest of the session. A page anywhere else is
// denied without a prompt, and so is a request for notifications while no notification service
// is on the session bus (said once on stderr). Other kinds of request keep the engine's default
// handling.
//
// The same object shows the notifications of allowed pages on the desktop
// (desktop_notifications.h).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/shell/app_origins.h"
#include "src/shell/gtk/desktop_notifications.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class PermissionPrompts {
 public:
  // app_name names the application in the prompt. UI thread; the object must outlive the views
  // it is attached to.
  PermissionPrompts(AppOrigins app_origins, std::string app_name,
                    std::unique_ptr<DesktopNotifications> notifications);
  PermissionPrompts(const PermissionPrompts&) = delete;
  PermissionPrompts& operator=(const PermissionPrompts&) = delete;

  // Turns on the engine's camera and microphone support of view (off by default), whose requests
  // come here. Before the view loads.
  void attach(WebKitWebView* view);

  // The view's permission requests and notifications, from its host; UI thread only.
  gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request);
  gboolean show_notification(WebKitWebView* view, WebKitNotification* notification);
  // The user's answer for origin and kind (nullopt: none, the prompt went with its window):
  // answers the waiting requests, and is remembered for the session.
  void answered(const std::string& origin, int kind, std::optional<bool> answer);

  // The app's own pages, which the windows' downloads are judged by too (download_offers.h).
  const AppOrigins& app_origins() const { return app_origins_; }

 private:
  using Key = std::pair<std::string, int>;  // origin, kind

  // Answers request of an app page from the session's answer for key, or asks the user.
  void ask(WebKitWebView* view, WebKitPermissionRequest* request, const Key& key);

  AppOrigins app_origins_;
  std::string app_name_;
  std::unique_ptr<DesktopNotifications> notifications_;
  std::map<Key, bool> answers_;
  // Requests waiting for the prompt of their origin and kind (one prompt for all of them).
  std::map<Key, std::vector<GObjectRef<WebKitPermissionRequest>>> waiting_;
  bool said_no_service_ = false;
};

}  // namespace vc::shell::gtk
