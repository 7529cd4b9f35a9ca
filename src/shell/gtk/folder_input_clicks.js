// Tells the shell, before the engine asks it for files, whether the file input being activated
// picks a folder (the webkitdirectory attribute), which the engine's file chooser request does
// not say. It runs in the shell's own script world, so pages neither see nor change it. The listener
// is on the window in the capturing phase, so it sees every activation of a file input, whether by
// a click on it or on its label, by keyboard or by script (input.click()), before the page can
// stop the event.
"use strict";
window.addEventListener("click", (event) => {
  const input = event.target;
  if (!(input instanceof HTMLInputElement) || input.type !== "file") return;
  window.webkit.messageHandlers["{{folder_input_handler}}"].postMessage(
    input.webkitdirectory === true);
}, true);
//# sourceURL=src/shell/gtk/folder_input_clicks.js
