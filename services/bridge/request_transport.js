// The bridge's `postMessage`: sends one call message to the shell. The first choice is a POST to
// the shell's custom scheme, which carries raw bytes unencoded; once that fails (the engine refuses
// the scheme, a content-security rule blocks it) the page switches to the web view's host messages
// for the rest of its life and sends the failed call again that way.
(function () {
  "use strict";
  const bridge = window["{{bridge_object}}"];
  // Held in this closure only, so no other script of the page can read it from the bridge.
  const invokeKey = "{{invoke_key}}";
  const requestAddress = "{{request_address}}";
  const callbackHeader = "{{callback_header}}";
  const errorHeader = "{{error_header}}";
  const invokeKeyHeader = "{{invoke_key_header}}";
  const responseHeader = "{{response_header}}";
  const invokeKeyField = "{{invoke_key_field}}";
  const toIpcMethod = "{{to_ipc_method}}";
  // Set after the first failed request; stays set until the page is unloaded.
  let useHostMessages = false;

  function toJsonValue(key, value) {
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === "object" && typeof value[toIpcMethod] === "function") {
      return value[toIpcMethod]();
    }
    return value;
  }

  function toJson(value) {
    return JSON.stringify(value, toJsonValue);
  }

  // The request body and its content type. Binary data goes as it is and an array as the bytes it
  // lists (fetch would send an array as its text, "1,2,3"); everything else as JSON text.
  function encode(payload) {
    if (Array.isArray(payload)) {
      return { contentType: "application/octet-stream", body: new Uint8Array(payload) };
    }
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
      return { contentType: "application/octet-stream", body: payload };
    }
    return { contentType: "application/json", body: toJson(payload) };
  }

  function plainHeaders(headers) {
    if (headers instanceof Headers) return Object.fromEntries(headers.entries());
    return headers;
  }

  function readBody(response) {
    const type = (response.headers.get("content-type") || "").split(",")[0].trim();
    if (type === "application/json") return response.json();
    if (type === "text/plain") return response.text();
    return response.arrayBuffer();
  }

  // The web view's `ipc`, looked up once: once there it can be neither replaced nor removed.
  let ipc = null;

  // A string, number or boolean as JSON.stringify writes it, or undefined for any other value.
  // Each call of the engine's stringifier has a fixed cost several times that of writing a short
  // value by hand, so the plain cases are written here: a string needs escapes only for quotes,
  // backslashes, control characters and surrogates (JSON.stringify escapes the lone ones, so any
  // surrogate goes to it), and a number is its own text, or "null" when not finite.
  const escapeNeeded = /["\\\u0000-\u001f\ud800-\udfff]/;

  function primitiveJson(value) {
    switch (typeof value) {
      case "string": return escapeNeeded.test(value) ? JSON.stringify(value) : '"' + value + '"';
      case "number": return Number.isFinite(value) ? String(value) : "null";
      case "boolean": return value ? "true" : "false";
      default: return undefined;
    }
  }

  // Writes one member of the call message as JSON text ('"name":value'), or "" where JSON leaves
  // it out, exactly as toJson writes it inside the whole message. The engine's stringifier walks
  // a value on a much slower path when it is given a replacer, so only values that may need one
  // (objects, in an object of their own, so that their toJSON still sees the member's name) take
  // it.
  function memberWriter(name) {
    const prefix = JSON.stringify(name) + ":";
    return (value) => {
      const text = primitiveJson(value);
      if (text !== undefined) return prefix + text;
      const whole = toJson({ [name]: value });
      return whole === "{}" ? "" : whole.slice(1, -1);
    };
  }

  const cmdMember = memberWriter("cmd");
  const callbackMember = memberWriter("callback");
  const errorMember = memberWriter("error");
  const optionsMember = memberWriter("options");
  const payloadMember = memberWriter("payload");
  const invokeKeyMember = memberWriter(invokeKeyField)(invokeKey);

  // Two parts of a JSON member list joined, either of which may be empty.
  function joined(text, member) {
    if (member === "") return text;
    return text === "" ? member : text + "," + member;
  }

  // The call message, its members in this order (the shell reports the first fault in text
  // order). options: the message's options with the transport's flag, or null when it has none.
  function messageJson(message, options) {
    const cmd = message.cmd;
    const callback = message.callback;
    const error = message.error;
    const payload = message.payload;
    let text = cmdMember(cmd);
    text = joined(text, callbackMember(callback));
    text = joined(text, errorMember(error));
    text = joined(text, options === null
      ? '"options":{"customProtocolIpcBlocked":' + useHostMessages + "}"
      : optionsMember(options));
    text = joined(text, payloadMember(payload));
    return "{" + joined(text, invokeKeyMember) + "}";
  }

  function sendAsHostMessage(message) {
    const given = message.options;
    let options = null;
    if (given !== undefined && given !== null) {
      options = Object.assign({}, given);
      if (options.headers !== undefined) options.headers = plainHeaders(options.headers);
      options.customProtocolIpcBlocked = useHostMessages;
    }
    takeReplies();
    if (ipc === null) ipc = window.ipc;
    ipc.postMessage(messageJson(message, options));
  }

  // Where the web view lets the shell reply to a host message, the reply "[id, value]" is the
  // answer to the call the message carried (whoever posted it); other answers come as scripts.
  function runReply(reply) {
    const answer = JSON.parse(reply);
    bridge.runCallback(answer[0], answer[1]);
  }

  let repliesTaken = false;
  function takeReplies() {
    if (repliesTaken || !window.ipc || typeof window.ipc.setReplyHandler !== "function") return;
    window.ipc.setReplyHandler(runReply);
    repliesTaken = true;
  }
  takeReplies();

  function fallBack(message, reason) {
    console.warn("The request transport failed (" + reason + "); this page sends its calls " +
                 "as host messages from now on.");
    useHostMessages = true;
    postMessage(message);
  }

  function sendAsRequest(message) {
    const { contentType, body } = encode(message.payload);
    const extra = message.options && message.options.headers;
    let headers;
    if (extra === undefined || extra === null) {
      // The usual call: a plain object is all fetch needs.
      headers = {
        "Content-Type": contentType,
        [callbackHeader]: String(message.callback),
        [errorHeader]: String(message.error),
        [invokeKeyHeader]: invokeKey,
      };
    } else {
      // The caller's headers, which cannot replace the bridge's four (set() ignores case).
      headers = new Headers(extra);
      headers.set("Content-Type", contentType);
      headers.set(callbackHeader, String(message.callback));
      headers.set(errorHeader, String(message.error));
      headers.set(invokeKeyHeader, invokeKey);
    }
    fetch(requestAddress + "/" + encodeURIComponent(message.cmd),
          { method: "POST", body: body, headers: headers })
      .then((response) => {
        const id = response.headers.get(responseHeader) === "ok" ? message.callback : message.error;
        return readBody(response).then((value) => ({ id: id, value: value }));
      })
      // Two-armed, so that a throwing page callback is not taken for a transport failure.
      .then((answer) => bridge.runCallback(answer.id, answer.value),
            (reason) => fallBack(message, reason));
  }

  function postMessage(message) {
    if (useHostMessages) {
      sendAsHostMessage(message);
    } else {
      sendAsRequest(message);
    }
  }

  Object.defineProperty(bridge, "postMessage",
                        { value: postMessage, writable: false, enumerable: false, configurable: false });
})();
//# sourceURL=services/bridge/request_transport.js
