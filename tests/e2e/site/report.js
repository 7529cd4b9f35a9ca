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
