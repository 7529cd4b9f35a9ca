// Gives the page the files the user drops onto it. The engine takes a drop of files from another
// program as a link (text/uri-list and a link's markup, no files) for every element but a file
// input, so the shell takes the files another way: when the user drops local files onto the view,
// the shell calls take(token) here, in the shell's own script world, before the engine hands the
// drop to the page. take() activates a file input of its own, never in the document, whose file
// request the shell answers with the dropped files; the engine then makes them into File objects
// as it does for its file chooser. The page's drop event is held meanwhile and, once the files are
// in, the drop reaches the page again with a data transfer that holds them. Pages neither see nor
// change this world's objects.
"use strict";
(() => {
  // The drop the shell announced, while it lasts: its files once they are in, and the page's drop
  // event once it came.
  let pending = null;

  const redispatch = () => {
    if (!pending || !pending.files || !pending.event) return;
    const { files, event, target, dropEffect, effectAllowed } = pending;
    pending = null;
    const transfer = new DataTransfer();
    for (const file of files) transfer.items.add(file);
    transfer.effectAllowed = effectAllowed;
    transfer.dropEffect = dropEffect;
    const init = { dataTransfer: transfer, bubbles: event.bubbles, cancelable: event.cancelable,
                   composed: event.composed, view: event.view, detail: event.detail,
                   screenX: event.screenX, screenY: event.screenY, clientX: event.clientX,
                   clientY: event.clientY, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey,
                   altKey: event.altKey, metaKey: event.metaKey, button: event.button,
                   buttons: event.buttons, relatedTarget: event.relatedTarget };
    target.dispatchEvent(new DragEvent("drop", init));
  };

  // Before the page's own listeners: this script runs before the page's scripts, and in the
  // capturing phase on the window.
  window.addEventListener("drop", (event) => {
    // The drop dispatched again below passes on to the page.
    if (!event.isTrusted || !pending || pending.event) return;
    // The element itself, also inside an open shadow tree (the window sees the tree's host); one
    // inside a closed tree is out of reach, and its host gets the drop.
    const target = event.composedPath()[0] || event.target;
    // A file input takes dropped files itself, as the engine's default for the drop.
    if (target instanceof HTMLInputElement && target.type === "file") return;
    // Nothing of the engine's default follows (it would open the link it was given).
    event.preventDefault();
    event.stopImmediatePropagation();
    pending.event = event;
    pending.target = target;
    pending.dropEffect = event.dataTransfer ? event.dataTransfer.dropEffect : "none";
    pending.effectAllowed = event.dataTransfer ? event.dataTransfer.effectAllowed : "all";
    redispatch();
  }, true);

  // Every drag that enters starts afresh: a drop announced earlier that never reached this document
  // (the page did not take it, or it fell into a frame) is over.
  window.addEventListener("dragenter", (event) => {
    if (event.isTrusted) pending = null;
  }, true);

  const take = (token) => {
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = true;
    // The shell tells its own request from the page's by this.
    input.accept = token;
    const drop = { files: null, event: null };
    pending = drop;
    input.addEventListener("change", () => {
      if (pending !== drop) return;
      drop.files = [...input.files];
      redispatch();
    });
    input.click();
  };

  Object.defineProperty(window, "{{file_drop_function}}", { value: take });
})();
//# sourceURL=src/shell/gtk/file_drops.js
