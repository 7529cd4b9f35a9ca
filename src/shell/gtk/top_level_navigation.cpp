#include "src/shell/gtk/top_level_navigation.h"

#include <functional>
#include <optional>
#include <utility>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/page_question.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/gtk/web_process/navigation_gate_protocol.h"

namespace vc::shell::gtk {
namespace {

// True for the schemes whose addresses the engine loads as a document into a frame as well as into
// the top level: http, https, data, blob and about (about:blank, about:srcdoc). Only the scheme
// is read here; the layer parses the whole address.
bool is_document_scheme(const char* uri) {
  const char* scheme = g_uri_peek_scheme(uri);  // (transfer none): interned, lower-cased, or NULL
  if (!scheme) return false;
  for (const char* known : {"http", "https", "data", "blob", "about"}) {
    if (g_str_equal(scheme, known)) return true;
  }
  return false;
}

}  // namespace

gboolean TopLevelNavigation::decide_action(WebKitWebView* view, WebKitPolicyDecision* decision) {
  // (transfer none), owned by the decision.
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);  // (transfer none)
  const char* found = request ? webkit_uri_request_get_uri(request) : nullptr;
  const std::string address = found ? found : "";
  const NavigationHops::Verdict verdict = hops_.new_navigation(address);
  if (!verdict.refuse) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // What no frame can show as a document (mailto:, tel:, file: ...) is refused for frames too:
  // refusing must be explicit, or the engine shows an error page.
  if (!is_document_scheme(address.c_str())) {
    // Ignoring at this decision leaves the page exactly as it was: no load is cancelled, no error
    // page shown, no history entry made.
    webkit_policy_decision_ignore(decision);
    apply(address, verdict);
    return TRUE;
  }
  // A refused address: refused now if the navigation is the top level's. The decision waits for
  // the page's word; the page keeps running and loading meanwhile.
  // The message is floating and consumed by the call, as is its string.
  ask_page(view,
           webkit_user_message_new(web_process::kWhichFrameMessage,
                                   g_variant_new_string(address.c_str())),
           [self = std::weak_ptr<TopLevelNavigation*>(self_),
            held = GObjectRef<WebKitPolicyDecision>::retain(decision), address,
            verdict](std::optional<bool> top_level) {
             auto alive = self.lock();
             if (alive && top_level.value_or(false)) {
               webkit_policy_decision_ignore(held.get());
               (*alive)->apply(address, verdict);
             } else {
               // A frame's navigation, or no word from the page: the navigation goes on, and if
               // it is the top level's after all, the gate or the response check refuses it.
               webkit_policy_decision_use(held.get());
             }
           });
  return TRUE;
}

bool TopLevelNavigation::refuse_top_level(std::string_view address) {
  return apply(address, hops_.check(address));
}

bool TopLevelNavigation::refuse_failed_load(std::string_view failing_uri, bool judge) {
  const bool refused = judge && refuse_top_level(failing_uri);
  hops_.load_ended();
  return refused;
}

void TopLevelNavigation::committed(WebKitWebView* view) {
  hops_.load_ended();
  const char* found = webkit_web_view_get_uri(view);  // (transfer none)
  const std::string address = found ? found : "";
  if (hops_.verdict(address) == NavigationVerdict::kAllow) {
    last_allowed_document_ = address;
    return;
  }
  // Before any allowed document (a window opened on a blank page) there is nothing to go back to.
  if (last_allowed_document_.empty()) return;
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);  // (none)
  WebKitBackForwardListItem* back = webkit_back_forward_list_get_back_item(history);  // (none)
  const char* back_uri = back ? webkit_back_forward_list_item_get_uri(back) : nullptr;
  if (back_uri && last_allowed_document_ == back_uri) {
    webkit_web_view_go_back(view);
  } else {
    webkit_web_view_load_uri(view, last_allowed_document_.c_str());
  }
}

bool TopLevelNavigation::apply(std::string_view address, NavigationHops::Verdict verdict) {
  if (verdict.open_externally) open_(address);
  return verdict.refuse;
}

}  // namespace vc::shell::gtk
