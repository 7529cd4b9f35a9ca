// Runs first in every top-level document: marks the page as prepared by the shell and creates
// the bridge object that the later scripts attach their members to. The bridge object starts with
// `plugins` only, an ordinary property on which facility scripts hang their data; a bridge object
// that already exists is kept.
(function () {
  "use strict";
  const bridgeObject = "{{bridge_object}}";
  const markerFlag = "{{marker_flag}}";
  const fixed = { writable: false, enumerable: false, configurable: false };

  Object.defineProperty(window, markerFlag, Object.assign({ value: true }, fixed));
  if (!Object.prototype.hasOwnProperty.call(window, bridgeObject)) {
    Object.defineProperty(window, bridgeObject, Object.assign({ value: { plugins: {} } }, fixed));
  }
})();
//# sourceURL=services/bridge/prelude.js
