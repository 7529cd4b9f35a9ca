// The page's side of a command call: `invoke` returns a promise and registers two one-shot
// callbacks under random ids, one that resolves it and one that rejects it; the shell answers by
// running one of them through `runCallback`. Also the mode record, `ipc`, `convertFileSrc` and the
// event dispatcher, through which the shell delivers events to the page's listeners.
(function () {
  "use strict";
  const bridge = window["{{bridge_object}}"];
  const modeRecord = "{{mode_record}}";
  // The web view's address form for a custom scheme, with "{scheme}" standing for the scheme.
  const addressForm = "{{address_form}}";
  const pollMilliseconds = 50;
  const eventRegistry = "{{event_registry}}";
  const eventDispatcher = "{{event_dispatcher}}";

  function define(name, value) {
    Object.defineProperty(bridge, name,
                          { value: value, writable: false, enumerable: false, configurable: false });
  }

  function deepFreeze(value) {
    for (const member of Object.values(value)) {
      if (member !== null && typeof member === "object") deepFreeze(member);
    }
    return Object.freeze(value);
  }

  define(modeRecord, deepFreeze({ pattern: "brownfield" }));
  define("ipc", Object.freeze(function ipc(message) {
    bridge.postMessage(message);
  }));

  const callbacks = new Map();

  // Ids come from the system's random generator a block at a time: one call serves many ids.
  const idBlock = new Uint32Array(64);
  let nextInBlock = idBlock.length;

  function randomId() {
    if (nextInBlock === idBlock.length) {
      window.crypto.getRandomValues(idBlock);
      nextInBlock = 0;
    }
    return idBlock[nextInBlock++];
  }

  function unusedId() {
    let id = randomId();
    while (callbacks.has(id)) id = randomId();
    return id;
  }

  function convertFileSrc(filePath, protocol = "asset") {
    return addressForm.replace("{scheme}", protocol) + "/" + encodeURIComponent(filePath);
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function transformCallback(callback, once = false) {
    const id = unusedId();
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn("No callback is registered under id " + id + "; the page was probably " +
                   "reloaded while a native operation was running.");
    }
  }

  // Calls made before the web view's `ipc` object exists wait here, in order; the first of them
  // starts a poll that sends them all once it appears.
  const queue = [];
  // Once there, the web view's `ipc` can be neither replaced nor removed: kept after the first
  // lookup, which saves a lookup on the window per call.
  let ipcFound = false;

  function ipcExists() {
    if (!ipcFound) ipcFound = Boolean(window.ipc);
    return ipcFound;
  }

  function whenIpcExists(step) {
    if (queue.length === 0 && ipcExists()) {
      step();
      return;
    }
    queue.push(step);
    if (queue.length > 1) return;
    const poll = setInterval(() => {
      if (!ipcExists()) return;
      clearInterval(poll);
      for (const queued of queue.splice(0)) queued();
    }, pollMilliseconds);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      // Two one-shot callbacks; whichever runs removes both.
      const callback = unusedId();
      callbacks.set(callback, (answer) => {
        unregisterCallback(callback);
        unregisterCallback(error);
        resolve(answer);
      });
      const error = unusedId();
      callbacks.set(error, (failure) => {
        unregisterCallback(error);
        unregisterCallback(callback);
        reject(failure);
      });
      whenIpcExists(() => bridge.ipc({ cmd, callback, error, payload, options }));
    });
  }

  define("convertFileSrc", convertFileSrc);
  define("transformCallback", transformCallback);
  define("unregisterCallback", unregisterCallback);
  define("runCallback", runCallback);
  define("callbacks", callbacks);
  define("invoke", invoke);

  // Delivers one event to the listeners with the given ids, in order. The registry (created by the
  // shell when the page first listens) maps event name -> event id -> { target, handlerId }. Every
  // listener gets the same event object, with its own id in `id` during its call.
  function dispatchEvent(eventData, ids) {
    const registry = window[eventRegistry];
    const listeners = registry && registry[eventData.event];
    if (!listeners) return;
    for (const id of ids) {
      const entry = listeners[id];
      if (!entry) continue;
      eventData.id = id;
      runCallback(entry.handlerId, eventData);
    }
  }
  Object.defineProperty(window, eventDispatcher,
                        { value: dispatchEvent, writable: false, enumerable: false, configurable: false });
})();
//# sourceURL=services/bridge/bundle.js
