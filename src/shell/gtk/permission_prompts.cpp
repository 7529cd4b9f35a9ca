#include "src/shell/gtk/permission_prompts.h"

#include <cstdio>

namespace vc::shell::gtk {
namespace {

// What a page asks for; the order of the prompt texts below.
enum Kind : int { kLocation, kNotifications, kCamera, kMicrophone, kCameraAndMicrophone };

// The question of each kind, after "Allow <origin> to ".
constexpr const char* kWants[] = {
    "know your location",
    "show notifications on your desktop",
    "use your camera",
    "use your microphone",
    "use your camera and microphone",
};

// The kind of a request this class answers, or -1 for any other (screen sharing, pointer lock,
// clipboard, device lists, storage access ...), which keeps the engine's default.
int kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return kLocation;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return kNotifications;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return -1;
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) return kCameraAndMicrophone;
    if (video) return kCamera;
    if (audio) return kMicrophone;
  }
  return -1;
}

// How long the prompt must have been on screen before Allow takes a click or a key, as browsers
// delay their security dialogs: a page that asks just before the user presses a key (or clicks
// where the button will be) must not get the answer that keystroke happens to make.
constexpr guint kAllowDelayMs = 1000;

struct Prompt {
  PermissionPrompts* prompts;
  std::string origin;
  int kind;
  GtkWidget* allow = nullptr;  // the dialog's own; insensitive until allow_timer has run
  SourceId allow_timer;
  bool answered = false;
};

gboolean on_allow_delay_over(gpointer data) noexcept {
  auto* prompt = static_cast<Prompt*>(data);
  prompt->allow_timer.release();
  gtk_widget_set_sensitive(prompt->allow, TRUE);
  return G_SOURCE_REMOVE;
}

// The delay counts from when the dialog is on screen, each time it is: a prompt mapped again
// (after its window was minimised, say) waits again.
gboolean on_prompt_mapped(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  auto* prompt = static_cast<Prompt*>(data);
  prompt->allow_timer = SourceId(g_timeout_add(kAllowDelayMs, on_allow_delay_over, prompt));
  return FALSE;
}

gboolean on_prompt_unmapped(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  auto* prompt = static_cast<Prompt*>(data);
  prompt->allow_timer.reset();
  gtk_widget_set_sensitive(prompt->allow, FALSE);
  return FALSE;
}

void on_prompt_response(GtkDialog* dialog, gint response, gpointer data) noexcept {
  auto* prompt = static_cast<Prompt*>(data);
  prompt->answered = true;
  // Escape and the close box count as Deny.
  prompt->prompts->answered(prompt->origin, prompt->kind, response == GTK_RESPONSE_ACCEPT);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_prompt_destroyed(GtkWidget*, gpointer data) noexcept {
  auto* prompt = static_cast<Prompt*>(data);
  prompt->allow_timer.reset();  // the button goes with the dialog
  // Destroyed with its window before an answer: the waiting requests are denied (their views are
  // going); the session keeps no answer for them.
  if (!prompt->answered) {
    prompt->answered = true;
    prompt->prompts->answered(prompt->origin, prompt->kind, std::nullopt);
  }
}

void free_prompt(gpointer data, GClosure*) noexcept { delete static_cast<Prompt*>(data); }

}  // namespace

PermissionPrompts::PermissionPrompts(AppOrigins app_origins, std::string app_name,
                                     std::unique_ptr<DesktopNotifications> notifications)
    : app_origins_(std::move(app_origins)),
      app_name_(std::move(app_name)),
      notifications_(std::move(notifications)) {}

void PermissionPrompts::attach(WebKitWebView* view) {
  // (transfer none), owned by the view.
  webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
}

gboolean PermissionPrompts::permission_request(WebKitWebView* view,
                                               WebKitPermissionRequest* request) {
  int kind = kind_of(request);
  if (kind < 0) return FALSE;
  // NOTE: the engine does not say which frame asks; the page is judged by its top-level
  // address. The engine itself refuses these requests to frames of other origins unless the
  // page delegates them (the allow attribute).
  const char* address = webkit_web_view_get_uri(view);  // (transfer none)
  auto page = app_origins_.app_page(address ? address : "");
  if (!page) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  Key key{page->origin(), kind};
  if (kind == kNotifications) {
    // NOTE: with no notification service nothing a page shows could reach the user, so the
    // request is denied without a prompt, as a browser with no way to show notifications
    // answers; allowing it would tell the page that its messages are seen.
    notifications_->has_service([this, key, view = WeakObjectRef(view),
                                 request = GObjectRef<WebKitPermissionRequest>::retain(request)](
                                    bool available) {
      auto still = view.lock<WebKitWebView>();
      if (!available || !still) {
        if (!available && !said_no_service_) {
          said_no_service_ = true;
          std::fprintf(stderr,
                       "vellumcove: no desktop notification service on the session bus "
                       "(org.freedesktop.Notifications): pages that ask to show notifications "
                       "are told \"denied\"\n");
        }
        webkit_permission_request_deny(request.get());
        return;
      }
      ask(still.get(), request.get(), key);
    });
    return TRUE;
  }
  ask(view, request, key);
  return TRUE;
}

void PermissionPrompts::ask(WebKitWebView* view, WebKitPermissionRequest* request,
                            const Key& key) {
  if (auto known = answers_.find(key); known != answers_.end()) {
    if (known->second) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return;
  }
  auto& waiting = waiting_[key];
  waiting.push_back(GObjectRef<WebKitPermissionRequest>::retain(request));
  if (waiting.size() > 1) return;  // its prompt is open already

  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "Allow %s to %s?", key.first.c_str(),
                             kWants[key.second]);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "The answer holds for this site until %s is closed.",
                                           app_name_.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), app_name_.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Deny", GTK_RESPONSE_REJECT, "_Allow",
                         GTK_RESPONSE_ACCEPT, nullptr);
  // Return answers Deny: allowing takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* prompt = new Prompt{this, key.first, key.second, nullptr, SourceId(), false};
  // (transfer none): the dialog's own button. Insensitive, it takes no click, no focus (Tab and
  // the arrows pass it by) and no mnemonic (Alt+A).
  prompt->allow = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_widget_set_sensitive(prompt->allow, FALSE);
  g_signal_connect(dialog, "map-event", G_CALLBACK(on_prompt_mapped), prompt);
  g_signal_connect(dialog, "unmap-event", G_CALLBACK(on_prompt_unmapped), prompt);
  g_signal_connect(dialog, "response", G_CALLBACK(on_prompt_response), prompt);
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_prompt_destroyed), prompt, free_prompt,
                        GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
}

void PermissionPrompts::answered(const std::string& origin, int kind, std::optional<bool> answer) {
  Key key{origin, kind};
  if (answer) answers_[key] = *answer;
  const bool allow = answer.value_or(false);
  auto waiting = std::move(waiting_[key]);
  waiting_.erase(key);
  for (const auto& request : waiting) {
    if (allow) {
      webkit_permission_request_allow(request.get());
    } else {
      webkit_permission_request_deny(request.get());
    }
  }
}

gboolean PermissionPrompts::show_notification(WebKitWebView* view,
                                              WebKitNotification* notification) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // Bounded per origin of the page; only app pages are ever allowed to show any.
  const char* address = webkit_web_view_get_uri(view);  // (transfer none)
  auto page = app_origins_.app_page(address ? address : "");
  notifications_->show(notification, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                       page ? page->origin() : std::string());
  return TRUE;  // ours, shown or dropped: never the engine's own
}

}  // namespace vc::shell::gtk
