// Sends one raw item of a channel to the page callback bound to it, as an ArrayBuffer of the
// bytes that travel inside this script. Evaluated by the shell; the values are filled in natively.
window["{{bridge_object}}"].runCallback("{{channel_id}}", {
  message: new Uint8Array("{{bytes}}").buffer,
  index: "{{index}}",
});
