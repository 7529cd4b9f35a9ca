// Page world: the frozen `ipc` object. It keeps its own references to what it uses, so page
// scripts that later replace dispatchEvent or CustomEvent do not change what it sends. The text
// goes, as the detail of a private document event, to the relay in the isolated world. The shell's
// replies come back from the relay in another private event and go to the reply handler, which
// the first script that asks sets once (the bridge, before any script of the page runs).
(function () {
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Event = CustomEvent;
  const target = document;
  const eventName = "{{host_message_event}}";
  const replyEventName = "{{host_reply_event}}";
  let replyHandler = null;

  listen.call(target, replyEventName, function (event) {
    const reply = event.detail;
    if (typeof reply === "string" && replyHandler !== null) replyHandler(reply);
  }, true);

  const ipc = Object.freeze({
    postMessage: function postMessage(message) {
      dispatch.call(target, new Event(eventName, { detail: String(message) }));
    },
    setReplyHandler: function setReplyHandler(handler) {
      if (replyHandler === null && typeof handler === "function") replyHandler = handler;
    },
  });
  Object.defineProperty(window, "ipc", { value: ipc, writable: false, enumerable: false, configurable: false });
})();
