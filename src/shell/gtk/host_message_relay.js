// Isolated world: reads the message and the document's address and posts both to the shell. The
// page cannot see or replace anything here.
(function () {
  const handler = window.webkit.messageHandlers["{{relay_handler}}"];
  document.addEventListener("{{host_message_event}}", function (event) {
    event.stopImmediatePropagation();
    if (typeof event.detail === "string") handler.postMessage([event.detail, location.href]);
  }, true);
})();
