// Scenario pages call report(kind, data) to tell the fixture server what they see; the runner
// reads the reports back (harness/site.py). Each report carries the page's address and an id
// unique to this document, so reports from two windows can be told apart.
"use strict";
const documentId = Math.random().toString(36).slice(2);

function report(kind, data) {
  const body = JSON.stringify(Object.assign(
    { kind, href: location.href, document: documentId, at: performance.now() }, data));
  return fetch("/__report", {
    method: "POST", body, keepalive: true, headers: { "Content-Type": "application/json" },
  });
}

// Once the page has loaded, reports where the runner's clicks land ("nav-load"): a point inside
// each link and button, and each frame and text area with an id, by id, in CSS pixels, with the
// page's scale and height; and each new height ("nav-resize"), as the page learns of a bar above
// it only after it commits.
function reportClickTargetsOnLoad() {
  addEventListener("load", () => {
    const rects = {};
    for (const element of document.querySelectorAll("a, button, iframe[id], textarea[id]")) {
      const box = element.getBoundingClientRect();
      rects[element.id] = [Math.round(box.left + 10), Math.round(box.top + box.height / 2)];
    }
    report("nav-load", { rects, scale: devicePixelRatio, height: innerHeight });
  });
  addEventListener("resize", () => { report("nav-resize", { height: innerHeight }); });
}
