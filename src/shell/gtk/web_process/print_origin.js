// Evaluated when the UI process asks, in the top-level document of a page that has asked to
// print, in a script world of the shell's own that the page cannot reach (its globals, frames
// included, are the engine's own there). The result is true when every document in the page can
// script the top-level one (the same origin, or one that relaxed document.domain to match):
// whichever of them called print(), the top-level document could as well have done it itself.
// A frame of another origin, or one sandboxed into an origin of its own, makes it false.
"use strict";

(function everyDocumentIsTheTops(win) {
  for (let i = 0; i < win.frames.length; i++) {
    const frame = win.frames[i];
    try {
      // Reading another origin's document throws.
      if (!frame.document) return false;
    } catch {
      return false;
    }
    if (!everyDocumentIsTheTops(frame)) return false;
  }
  return true;
})(window);
