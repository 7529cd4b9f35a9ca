// The event-listener global: lets the page drop the function of one of its listeners. It does
// not touch the registry entry; unlisten on the shell's side stops further deliveries.
const registryName = "{{event_registry}}";
const bridge = window["{{bridge_object}}"];
function unregisterListener(event, eventId) {
  const registry = window[registryName];
  const listeners = registry && registry[event];
  if (!listeners) return;
  const entry = listeners[eventId];
  if (entry) bridge.unregisterCallback(entry.handlerId);
}
Object.defineProperty(window, "{{event_listeners}}", {
  value: Object.freeze({ unregisterListener: unregisterListener }),
  writable: false,
  enumerable: false,
  configurable: false,
});
//# sourceURL=services/event/event_listeners.js
