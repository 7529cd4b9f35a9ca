// Isolated world: reads the message and the document's address and posts both to the shell; a
// non-empty reply of the shell goes back to the page world's `ipc` in a private document event.
// The page cannot see or replace anything here. A reply belongs to this document's world: after a
// navigation it has nowhere to go, so it can never reach another page.
(function () {
  const handler = window.webkit.messageHandlers["{{relay_handler}}"];
  const target = document;
  const replyEventName = "{{host_reply_event}}";
  function deliver(reply) {
    if (typeof reply === "string" && reply !== "") {
      target.dispatchEvent(new CustomEvent(replyEventName, { detail: reply }));
    }
  }
  function ignore() {}
  // One string, the address and then the text after a line break (a serialized URL never holds
  // one): cheaper to carry and to read than an array of two.
  document.addEventListener("{{host_message_event}}", function (event) {
    event.stopImmediatePropagation();
    if (typeof event.detail !== "string") return;
    handler.postMessage(location.href + "\n" + event.detail).then(deliver, ignore);
  }, true);
})();
