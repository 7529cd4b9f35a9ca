// Sends one large item of a channel to the page callback bound to it: the item waits in the
// shell's channel store, and this script fetches it with the channel-fetch command. Evaluated by
// the shell; the values are filled in natively.
(function () {
  const bridge = window["{{bridge_object}}"];
  bridge.invoke("{{channel_fetch_command}}", null, { headers: { ["{{channel_id_header}}"]: "{{data_id}}" } })
    .then((message) => bridge.runCallback("{{channel_id}}", { message: message, index: "{{index}}" }))
    .catch(console.error);
})();
