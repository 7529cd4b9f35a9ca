// Link clicks that would leave the window (a link with target "_blank", or a click with Ctrl or
// Shift held) open mail, phone and web addresses with the desktop instead, through
// "plugin:opener|open_url". Every other click keeps the web view's own handling, which the
// navigation and new-window policies govern.
//
// The listener sits on the window in the bubbling phase, so a page handler anywhere below it has
// had its say: a click the page already cancelled is left alone.
const bridge = window["{{bridge_object}}"];
const openedSchemes = new Set(["http:", "https:", "mailto:", "tel:"]);

// The first anchor on the event's composed path, so an element inside a link and a link inside
// a shadow tree both count.
function findLink(event) {
  for (const node of event.composedPath()) {
    if (typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A") return node;
  }
  return null;
}

window.addEventListener("click", (event) => {
  // 1. Already cancelled, not the main button, or Meta or Alt held.
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  // 2. The link and its resolved address. An SVG link's href is not a text: it has no resolved
  // address here and is left alone.
  const link = findLink(event);
  if (!link || typeof link.href !== "string" || link.href === "") return;
  // 3. Only clicks that would open another window.
  if (link.getAttribute("target") !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  // 4. Mail, phone and web addresses only; an address that does not parse keeps its normal
  // handling.
  let url;
  try {
    url = new URL(link.href);
  } catch {
    return;
  }
  if (!openedSchemes.has(url.protocol)) return;
  event.preventDefault();
  // The outcome is not awaited: a refusal or failure leaves the click cancelled and shows nothing.
  bridge.invoke("plugin:opener|open_url", { url: url.href });
});
//# sourceURL=services/opener/link_click.js
