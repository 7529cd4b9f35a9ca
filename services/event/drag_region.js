// Drag regions: a left-button press (click count 1 or 2) that lands in an element marked with the
// drag-region attribute asks the window to start dragging, or to toggle maximised, and the press
// goes no further. An element that is clickable and not itself marked ends the search: buttons,
// links and fields inside a drag region keep working.
const attribute = "{{drag_region_attribute}}";
const bridge = window["{{bridge_object}}"];
const clickableTags = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"]);
const clickableRoles = new Set(["button", "link", "menuitem", "tab", "checkbox", "radio", "switch",
                                "option"]);

function isClickable(element) {
  if (clickableTags.has(element.tagName)) return true;
  const editable = element.getAttribute("contenteditable");
  if (editable !== null && editable !== "false") return true;
  const tabindex = element.getAttribute("tabindex");
  if (tabindex !== null && tabindex !== "-1") return true;
  return clickableRoles.has(element.getAttribute("role"));
}

function inDragRegion(event) {
  for (const element of event.composedPath()) {
    if (!(element instanceof HTMLElement)) continue;
    const value = element.getAttribute(attribute);
    if (value === null) {
      if (isClickable(element)) return false;
      continue;
    }
    if (value === "false") return false;
    if (value === "deep") return true;
    if (value === "" || value === "true") return element === event.target;
  }
  return false;
}

document.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (!inDragRegion(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? "plugin:window|internal_toggle_maximize"
                                     : "plugin:window|start_dragging";
  // The answer is not awaited: the window's own commands are not granted to pages.
  bridge.invoke(command).catch(() => {});
}, true);
//# sourceURL=services/event/drag_region.js
