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
// Each hop is judged once, in one record (navigation_hops.h): an address judged allowed is
// remembered, so the later checks do not ask again, and a hop refused with
// kRefuseAndOpenExternally opens the browser exactly once, from here, whichever checks it meets.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "src/shell/gtk/navigation_hops.h"
#include "src/shell/window.h"

namespace vc::shell::gtk {

class TopLevelNavigation {
 public:
  // Opens an address in the user's browser, within the window's bound on such opens.
  using Open = std::function<void(std::string_view address)>;

  // options must outlive this object (both belong to the same WebViewHost).
  TopLevelNavigation(const WindowOptions& options, Open open)
      : hops_(options.decide_navigation), open_(std::move(open)) {}
  TopLevelNavigation(const TopLevelNavigation&) = delete;
  TopLevelNavigation& operator=(const TopLevelNavigation&) = delete;

  // The navigation-action decision of the view; returns TRUE (it always decides, now or later).
  gboolean decide_action(WebKitWebView* view, WebKitPolicyDecision* decision);
  // A top-level request about to leave (the gate) or a top-level response that arrived: true when
  // it is refused. The browser opens for the hop's first refusal only.
  bool refuse_top_level(std::string_view address);
  // The view's top-level load failed: true when its address is refused (no error page then).
  // judge: false for a load that was refused or cancelled, for which the engine shows nothing;
  // it is not judged. Ends the load's hops either way.
  bool refuse_failed_load(std::string_view failing_uri, bool judge);
  // A top-level document of view committed (the engine's load-changed); ends the load's hops. One
  // that the policy refuses goes back to the last allowed document: a step back in the history
  // when that is it (the engine may keep the page as it was), else a new load of it. Nothing is
  // opened.
  void committed(WebKitWebView* view);

 private:
  // Applies the record's verdict on a hop: opens the browser when it says so; true when refused.
  bool apply(std::string_view address, NavigationHops::Verdict verdict);

  NavigationHops hops_;
  Open open_;
  // The address of the last top-level document that committed and was allowed; "" before one.
  std::string last_allowed_document_;
  // Lets answers that arrive after the window is gone find out.
  std::shared_ptr<TopLevelNavigation*> self_ = std::make_shared<TopLevelNavigation*>(this);
};

}  // namespace vc::shell::gtk
