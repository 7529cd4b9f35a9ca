// Registers one listener in the page's event registry: creates the registry global and the
// registry's object for the event name when they are missing (each a read-only, non-enumerable
// property holding an object without prototype), then the entry for the event id, configurable.
// Evaluated by "plugin:event|listen"; the values are filled in natively.
(function () {
  const registryName = "{{event_registry}}";
  const name = "{{event_name}}";
  if (!Object.prototype.hasOwnProperty.call(window, registryName)) {
    Object.defineProperty(window, registryName, { value: Object.create(null) });
  }
  const registry = window[registryName];
  if (!(name in registry)) {
    Object.defineProperty(registry, name, { value: Object.create(null) });
  }
  Object.defineProperty(registry[name], String("{{event_id}}"), {
    value: { target: "{{target}}", handlerId: "{{handler}}" },
    configurable: true,
  });
})();
