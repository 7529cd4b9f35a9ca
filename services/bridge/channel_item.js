// Sends one item of a channel to the page callback bound to it: the item travels inside this
// script. Evaluated by the shell; the values are filled in natively.
window["{{bridge_object}}"].runCallback("{{channel_id}}", { message: "{{message}}", index: "{{index}}" });
