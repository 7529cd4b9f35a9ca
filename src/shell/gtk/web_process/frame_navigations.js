// Runs in the shell's own script world in every document of every frame, before the page's
// scripts. It answers, for the UI process, whether a navigation to an address that is about to be
// decided belongs to a frame inside the page rather than to the top-level document: the engine's
// navigation decision does not say which frame navigates.
//
// A document says "a frame" when
// - a frame element (iframe, frame) with that address entered it, or had its src or srcdoc set,
//   moments ago: that navigates the frame, or
// - a link or a form of this document, activated moments ago, was aimed at a frame other than the
//   top: a link inside a frame without a target, or a link or form with a frame's name as target;
// - a link with the download attribute to this document's origin (or to a data: or blob: address,
//   as a page's exports are), activated moments ago: the engine saves what it points to instead of
//   navigating, and the shell asks the user where. The top-level document stays either way.
// Nothing else here: the page cannot reach this world, and the world only reads the page's DOM.
"use strict";

// Addresses this document sent a frame other than the top to, oldest first; each answers one
// question. Bounded: the UI process asks only about addresses it would refuse at the top, and an
// activation whose navigation never comes (prevented) leaves its entry.
const sentToFrames = [];
const kRemembered = 32;

// The address without its fragment; a form's navigation also replaces the query.
function comparable(address, withQuery) {
  let url;
  try {
    url = new URL(address, document.baseURI);
  } catch {
    return address;
  }
  url.hash = "";
  if (!withQuery) url.search = "";
  return url.href;
}

// The window a link or form with this target navigates; null for a new window, undefined for a
// frame named by the page.
function targetWindow(target) {
  const name = target || document.querySelector("base[target]")?.target || "";
  switch (name.toLowerCase()) {
    case "":
    case "_self": return window;
    case "_parent": return window.parent;
    case "_top": return window.top;
    case "_blank": return null;
    default: return undefined;
  }
}

function note(address, withQuery) {
  sentToFrames.push({ address: comparable(address, withQuery), withQuery });
  if (sentToFrames.length > kRemembered) sentToFrames.shift();
}

function remember(address, target, withQuery) {
  const destination = targetWindow(target);
  if (destination !== window.top && destination !== null) note(address, withQuery);
}

// True when the engine turns activating link into a download rather than a navigation.
function savesInstead(link) {
  if (!link.hasAttribute("download")) return false;
  try {
    const url = new URL(link.href, document.baseURI);
    return url.protocol === "data:" || url.origin === location.origin;
  } catch {
    return false;
  }
}

addEventListener("click", (event) => {
  const link = event.target instanceof Element ? event.target.closest("a[href], area[href]") : null;
  if (!link) return;
  if (savesInstead(link)) {
    note(link.href, true);
  } else {
    remember(link.href, link.target, true);
  }
}, true);

addEventListener("submit", (event) => {
  const form = event.target;
  if (!(form instanceof HTMLFormElement)) return;
  const submitter = event.submitter;
  const action = submitter?.hasAttribute("formaction") ? submitter.formAction : form.action;
  const method = (submitter?.hasAttribute("formmethod") ? submitter.formMethod : form.method);
  const target = submitter?.hasAttribute("formtarget") ? submitter.formTarget : form.target;
  remember(action, target, method !== "get");
}, true);

function frameElementAddress(element) {
  if (element instanceof HTMLIFrameElement && element.hasAttribute("srcdoc")) return "about:srcdoc";
  const source = element.getAttribute("src");
  return source === null || source.trim() === "" ? "about:blank" : element.src;
}

// A frame element that enters the document, or whose src or srcdoc changes, navigates its frame.
// Mutation records are delivered before the task that made them ends, so before the UI process
// can ask about the navigation they started.
function rememberFrames(node) {
  if (!(node instanceof Element)) return;
  const frames = node.matches("iframe, frame") ? [node] : node.querySelectorAll("iframe, frame");
  for (const frame of frames) {
    if (frame.isConnected) note(frameElementAddress(frame), true);
  }
}
new MutationObserver((records) => {
  for (const record of records) {
    if (record.type === "attributes") rememberFrames(record.target);
    for (const node of record.addedNodes) rememberFrames(node);
  }
}).observe(document, {
  subtree: true, childList: true, attributes: true, attributeFilter: ["src", "srcdoc"],
});

// True, once, when this document sent a frame to `address` (see above).
globalThis.navigatesFrame = (address) => {
  for (let i = sentToFrames.length - 1; i >= 0; i--) {
    const sent = sentToFrames[i];
    if (sent.address === comparable(address, sent.withQuery)) {
      sentToFrames.splice(i, 1);
      return true;
    }
  }
  return false;
};
