// The labels of the window and the web view that loaded this page.
(function () {
  "use strict";
  const bridge = window["{{bridge_object}}"];
  Object.defineProperty(bridge, "metadata", {
    value: {
      currentWindow: { label: "{{window_label}}" },
      currentWebview: { label: "{{webview_label}}" },
    },
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
//# sourceURL=services/bridge/metadata.js
