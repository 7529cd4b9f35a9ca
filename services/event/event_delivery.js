// Delivers one event to the page's listeners with the given ids, through the event dispatcher
// global of the bridge bundle. Evaluated by the event facility; the values are filled in natively.
(function () {
  const fn = window["{{event_dispatcher}}"];
  fn && fn({ event: "{{event_name}}", payload: "{{payload}}" }, "{{ids}}");
})();
