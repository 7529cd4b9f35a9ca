// Where a window's navigation policy meets the engine. The policy is for the top-level document
// only, and it must refuse before the engine leaves the page: once the engine has committed to a
// navigation it stops the page's loads (fetches fail, streams close), even if the navigation is
// then cancelled. The one point before that is the navigation-action decision, which names no
// frame. So:
//
// 1. At the navigation-action decision the policy gives its (pure) verdict on the address. An
//    allowed address goes on, whichever frame navigates. A refused one is refused at once when
//    the navigation is not a frame's: the web view's page is asked (frame_navigations.js, over the
//    engine's own message channel to the web process), while the decision waits and the page
//    runs on. A frame's navigation goes on: frames are not the policy's business.
// 2. Whatever got past that (no answer from the page in time, redirect hops) meets the navigation
//    gate before its request leaves (navigation_gate.h), and finally the main-frame response and
//    load-failure checks.
// 3. A document that makes no request (about:blank) meets none of those. The page's answer in 1
//    is a hint a page can mislead (a script's click on a link aimed at a frame) or withhold (a
//    busy page); so a refused top-level document that committed all the same is left at once,
//    for the allowed document before it.
//
// Each hop is judged once: an address judged allowed is remembered, so the later checks do not ask
// again, and a hop refused with kRefuseAndOpenExternally opens the browser exactly once.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "src/shell/window.h"

namespace vc::shell::gtk {

class TopLevelNavigation {
 public:
  // options must outlive this object (both belong to the same WebViewHost).
  explicit TopLevelNavigation(const WindowOptions& options) : options_(options) {}
  TopLevelNavigation(const TopLevelNavigation&) = delete;
  TopLevelNavigation& operator=(const TopLevelNavigation&) = delete;

  // The navigation-action decision of the view; returns TRUE (it always decides, now or later).
  gboolean decide_action(WebKitWebView* view, WebKitPolicyDecision* decision);
  // A top-level request about to leave (the gate) or a top-level response or failure that arrived
  // (the later checks): true when it is refused. Asks the policy only for an address not judged
  // allowed yet, and opens the browser when the verdict says so.
  bool refuse_top_level(std::string_view address);
  // A top-level document of view committed (the engine's load-changed). One that the policy
  // refuses goes back to the last allowed document: a step back in the history when that is it
  // (the engine may keep the page as it was), else a new load of it. Nothing is opened.
  void committed(WebKitWebView* view);

 private:
  // Applies a refusal verdict to a top-level navigation: ignores the decision and opens the
  // browser when the verdict asks for it.
  void refuse(WebKitPolicyDecision* decision, std::string_view address, NavigationVerdict verdict);
  void remember_allowed(std::string_view address);
  bool judged_allowed(std::string_view address) const;

  const WindowOptions& options_;
  // Addresses judged allowed lately (frames' included), newest last; bounded.
  std::deque<std::string> allowed_;
  // The address of the last top-level document that committed and was allowed; "" before one.
  std::string last_allowed_document_;
  // Lets answers that arrive after the window is gone find out.
  std::shared_ptr<TopLevelNavigation*> self_ = std::make_shared<TopLevelNavigation*>(this);
};

}  // namespace vc::shell::gtk
