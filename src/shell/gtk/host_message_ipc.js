// Page world: the frozen `ipc` object. It keeps its own references to what it uses, so page
// scripts that later replace dispatchEvent or CustomEvent do not change what it sends. The text
// goes, as the detail of a private document event, to the relay in the isolated world.
(function () {
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Event = CustomEvent;
  const target = document;
  const eventName = "{{host_message_event}}";
  const ipc = Object.freeze({
    postMessage: function postMessage(message) {
      dispatch.call(target, new Event(eventName, { detail: String(message) }));
    },
  });
  Object.defineProperty(window, "ipc", { value: ipc, writable: false, enumerable: false, configurable: false });
})();
