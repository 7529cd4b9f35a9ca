// The page half of bench/bridge: times round trips from this page to native code and back with
// performance.now() and posts the figures to the program's report handler.
//
// The kinds of call, each timed one after the other and with several in flight:
// - "bridge": one call of the shell's bridge (`invoke`), whichever transport the page is on;
// - "floor-scheme": a fetch POST to a bare custom-scheme handler that answers at once;
// - "floor-protocol": the fetch that the bridge's request transport makes for the same call, to
//   the same bare handler, which answers with the bridge's answer headers;
// - "floor-message": a message to a bare script-message handler that answers with one script
//   evaluation, which calls the answer function below;
// - "floor-relay": the message transport's trip through an isolated world, answered at once.
// Which of them run depends on the page: the request-transport page times "bridge",
// "floor-scheme" and "floor-protocol"; the message-transport page, whose content-security rule
// blocks every custom scheme, times "bridge", "floor-message" and "floor-relay".
//
// The request-transport page then times event delivery to one subscriber of the window's resize
// event: it asks the program (through the floor handler) to raise `events` resize events of the
// main window through the shell, and times the first delivery to the last; as the floor, it asks
// for the same number of bare script evaluations, each a one-line call of a function of this page.
(function () {
  "use strict";
  const bridge = window["{{bridge_object}}"];
  const page = "{{page}}";
  const command = "{{command}}";
  const commandArgs = JSON.parse("{{command_args}}");
  const floorAddress = "{{floor_address}}";
  const floorHandler = "{{floor_handler}}";
  const reportHandler = "{{report_handler}}";
  const floorAnswerFunction = "{{floor_answer_function}}";
  const calls = Number("{{calls}}");
  const inFlight = Number("{{in_flight}}");
  const rounds = Number("{{rounds}}");
  const warmUpCalls = Number("{{warm_up_calls}}");
  const resizeEvent = "{{resize_event}}";
  const events = Number("{{events}}");
  const eventFloorFunction = "{{event_floor_function}}";
  const sinkHandler = "{{sink_handler}}";
  const relayStageText = "{{relay_stage_text}}";

  function report(record) {
    window.webkit.messageHandlers[reportHandler].postMessage(JSON.stringify(record));
  }

  window.addEventListener("error", (event) => {
    report({ kind: "error", text: String(event.message) });
  });
  window.addEventListener("unhandledrejection", (event) => {
    report({ kind: "error", text: "unhandled rejection: " + String(event.reason) });
  });

  // Every answer is checked, so a figure never counts calls that went wrong. Only null, the answer
  // of the call, is counted as right on the way; anything else is kept as a sample for the report.
  const answers = { bridgeCalls: 0, expected: 0, other: 0, first: null, otherSample: null };

  function describe(value) {
    if (typeof value === "string") return value;
    return value instanceof Error ? String(value) : JSON.stringify(value);
  }

  function noteBridgeAnswer(rejected, value) {
    if (answers.first === null) answers.first = { rejected, value: describe(value) };
    if (!rejected && value === null) {
      answers.expected += 1;
      return;
    }
    answers.other += 1;
    if (answers.otherSample === null) answers.otherSample = { rejected, value: describe(value) };
  }

  function bridgeCall() {
    answers.bridgeCalls += 1;
    return bridge.invoke(command, commandArgs).then((value) => noteBridgeAnswer(false, value),
                                       (reason) => noteBridgeAnswer(true, reason));
  }

  const floorAnswers = { expected: 0, other: 0 };

  function noteFloorAnswer(right) {
    if (right) {
      floorAnswers.expected += 1;
    } else {
      floorAnswers.other += 1;
    }
  }

  function floorSchemeCall() {
    return fetch(floorAddress, { method: "POST", body: "{}",
                                 headers: { "Content-Type": "application/json" } })
      .then((response) => response.json())
      .then((value) => noteFloorAnswer(value === "pong"), () => noteFloorAnswer(false));
  }

  // The protocol floor: the request the bridge's request transport makes for the same call (the
  // command in the path, the four headers with values of the same length, the payload as JSON),
  // answered at once by the bare handler with the bridge's answer headers, and read as the bridge
  // reads an answer. What remains between it and the bridge is the shell's own work.
  const protocolFloorAddress = "{{protocol_floor_address}}" + encodeURIComponent(command);
  const protocolHeaders = {
    "Content-Type": "application/json",
    "{{callback_header}}": "4294967295",
    "{{error_header}}": "4294967295",
    "{{invoke_key_header}}": "x".repeat(20),
  };

  function floorProtocolCall() {
    return fetch(protocolFloorAddress, { method: "POST", body: JSON.stringify(commandArgs),
                                         headers: protocolHeaders })
      .then((response) => {
        const right = response.headers.get("{{response_header}}") === "ok";
        const type = (response.headers.get("content-type") || "").split(",")[0].trim();
        return (type === "application/json" ? response.json() : response.text())
          .then((value) => noteFloorAnswer(right && value === "pong"));
      }, () => noteFloorAnswer(false));
  }

  // The native handler answers message id by evaluating floorAnswerFunction(id).
  const pendingFloorMessages = new Map();
  let lastFloorMessageId = 0;
  Object.defineProperty(window, floorAnswerFunction, {
    value: function answer(id) {
      const resolve = pendingFloorMessages.get(id);
      pendingFloorMessages.delete(id);
      noteFloorAnswer(resolve !== undefined);
      if (resolve) resolve();
    },
  });

  function floorMessageCall() {
    return new Promise((resolve) => {
      lastFloorMessageId += 1;
      pendingFloorMessages.set(lastFloorMessageId, resolve);
      window.webkit.messageHandlers[floorHandler].postMessage(lastFloorMessageId);
    });
  }

  // The relay floor: the page-world event to a script in an isolated world, which posts it with
  // the document's address; the native handler replies at once with what it got, and the script
  // sends the reply back in another event. The bridge's message transport makes the same trip.
  const pendingRelayFloorCalls = new Map();
  let lastRelayFloorId = 0;
  document.addEventListener("{{relay_floor_reply}}", (event) => {
    const id = Number(String(event.detail).split("\n").pop());
    const resolve = pendingRelayFloorCalls.get(id);
    pendingRelayFloorCalls.delete(id);
    noteFloorAnswer(resolve !== undefined);
    if (resolve) resolve();
  }, true);

  function floorRelayCall() {
    return new Promise((resolve) => {
      lastRelayFloorId += 1;
      pendingRelayFloorCalls.set(lastRelayFloorId, resolve);
      document.dispatchEvent(new CustomEvent("{{relay_floor_call}}",
                                             { detail: String(lastRelayFloorId) }));
    });
  }

  // Milliseconds for count calls, each started when the one before has been answered.
  async function sequential(call, count) {
    const start = performance.now();
    for (let i = 0; i < count; i += 1) await call();
    return performance.now() - start;
  }

  // Milliseconds for count calls with width of them in flight: each lane starts its next call as
  // soon as its last one is answered.
  async function concurrent(call, count, width) {
    let started = 0;
    async function lane() {
      while (started < count) {
        started += 1;
        await call();
      }
    }
    const start = performance.now();
    await Promise.all(Array.from({ length: width }, lane));
    return performance.now() - start;
  }

  // The page's own share of a call: the synchronous part of starting it (for the bridge: the
  // callbacks, encoding and handing the message to the transport), timed for every call.
  const sending = {};

  function timedSend(kind, call) {
    sending[kind] = { milliseconds: 0, calls: 0 };
    return () => {
      const start = performance.now();
      const answered = call();
      sending[kind].milliseconds += performance.now() - start;
      sending[kind].calls += 1;
      return answered;
    };
  }

  const kinds = {
    bridge: timedSend("bridge", bridgeCall),
    "floor-scheme": timedSend("floor-scheme", floorSchemeCall),
    "floor-protocol": timedSend("floor-protocol", floorProtocolCall),
    "floor-message": timedSend("floor-message", floorMessageCall),
    "floor-relay": timedSend("floor-relay", floorRelayCall),
  };
  // "" for all of the page's kinds, or the one kind to time (for a profile of one kind of call).
  const onlyKind = "{{only_kind}}";
  const kindsOfPage = (page === "request" ? ["bridge", "floor-scheme", "floor-protocol"]
                                          : ["bridge", "floor-message", "floor-relay"])
    .filter((kind) => onlyKind === "" || kind === onlyKind);
  const modes = {
    sequential: (call) => sequential(call, calls),
    concurrent: (call) => concurrent(call, calls, inFlight),
  };

  // Event delivery. One burst at a time: the program raises `events` events, each carrying the
  // burst's tag (the resize event's width), and the page times the first delivery to the last.
  // Deliveries that do not belong to the burst running (a real resize of the window, a late
  // delivery of an earlier burst) are counted apart and not timed.
  const deliveries = { subscribed: false, timed: 0, other: 0, otherSample: null };
  let burst = null;
  let lastTag = 0;

  function noteDelivery(source, tag) {
    const now = performance.now();
    if (burst === null || burst.source !== source || burst.tag !== tag) {
      deliveries.other += 1;
      if (deliveries.otherSample === null) deliveries.otherSample = { source, tag };
      return;
    }
    if (burst.count === 0) burst.first = now;
    burst.count += 1;
    deliveries.timed += 1;
    if (burst.count === events) {
      const done = burst;
      burst = null;
      done.resolve(now - done.first);
    }
  }

  Object.defineProperty(window, eventFloorFunction, {
    value: function floorEvent(tag) { noteDelivery("floor", tag); },
  });

  function onResize(event) {
    const size = event && event.payload;
    noteDelivery("shell", size && size.height === 1 ? size.width : -1);
  }

  // Milliseconds from the first delivery of a burst to its last.
  function eventBurst(source) {
    return new Promise((resolve) => {
      lastTag += 1;
      burst = { source, tag: lastTag, count: 0, first: 0, resolve };
      window.webkit.messageHandlers[floorHandler].postMessage(
        JSON.stringify({ raise: source, count: events, tag: lastTag }));
    });
  }

  async function measureEvents(samples) {
    await bridge.invoke("plugin:event|listen", {
      event: resizeEvent,
      target: { kind: "Window", label: "main" },
      handler: bridge.transformCallback(onResize),
    });
    deliveries.subscribed = true;
    // Warm-up bursts of both sources, outside the figures.
    await eventBurst("shell");
    await eventBurst("floor");
    for (let round = 0; round < rounds; round += 1) {
      const sources = round % 2 ? ["floor", "shell"] : ["shell", "floor"];
      for (const source of sources) {
        const milliseconds = await eventBurst(source);
        samples.push({ kind: source === "shell" ? "events" : "floor-events", mode: "delivery",
                       round, calls: events - 1, milliseconds });
      }
    }
  }

  // The page-side stages of starting a bridge call, each timed on its own over `calls`
  // repetitions (microseconds per repetition): registering and removing the two callbacks of a
  // call; encoding a call message as the message transport does; the parts of handing the text
  // over: a document event with the text that no script listens to (the page-world half of the
  // hand-over to the relay), a bare post of the text to a page-world message handler that does
  // nothing (what the floor pays), and the whole of `ipc.postMessage` (the page-world event, the
  // isolated-world relay and its post; the program keeps this text from the bridge and the reply
  // comes back empty).
  // Times step over `calls` repetitions, one after the other, into stages[name] in microseconds
  // per repetition. With awaitEach, each repetition's promise is awaited before the next starts;
  // without, a promise that a step returns (a message handler's post) is not waited for.
  async function timeStage(stages, name, step, awaitEach = false) {
    const start = performance.now();
    for (let i = 0; i < calls; i += 1) {
      if (awaitEach) {
        await step(i);
      } else {
        step(i);
      }
    }
    stages[name] = (1000 * (performance.now() - start)) / calls;
  }

  async function pageStages() {
    const stages = {};
    const time = (name, step) => timeStage(stages, name, step);
    await time("callbacks", () => {
      const a = bridge.transformCallback(() => {}, true);
      const b = bridge.transformCallback(() => {}, true);
      bridge.unregisterCallback(a);
      bridge.unregisterCallback(b);
    });
    const message = { cmd: command, callback: 1, error: 2, payload: commandArgs,
                      options: { customProtocolIpcBlocked: true }, __COVE_INVOKE_KEY__: "x" };
    await time("encoding", () => JSON.stringify(message, (key, value) => value));
    const text = JSON.stringify(message);
    await time("page event", () => document.dispatchEvent(new CustomEvent("bench-stage", { detail: text })));
    await time("bare post", () => window.webkit.messageHandlers[sinkHandler].postMessage(text));
    await time("ipc relay", () => window.ipc.postMessage(relayStageText));
    return stages;
  }

  // The page's own share of a whole call on the request transport: the bridge's call and the
  // protocol floor's, each with fetch answered at once inside the page by a ready response with
  // the bridge's answer headers (no engine request at all), `calls` of them one after the other
  // (microseconds per call).
  async function requestStages() {
    const stages = {};
    const pageFetch = window.fetch;
    function answeredWith(body) {
      const headers = { "content-type": "application/json", "{{response_header}}": "ok" };
      return () => Promise.resolve(new Response(body, { status: 200, headers }));
    }
    async function time(name, call, answer) {
      window.fetch = answer;
      try {
        await timeStage(stages, name, call, true);
      } finally {
        window.fetch = pageFetch;
      }
    }
    await time("bridge call, fetch answered in the page", bridgeCall, answeredWith("null"));
    await time("protocol floor call, fetch answered in the page", floorProtocolCall,
               answeredWith('"pong"'));
    return stages;
  }

  async function measure() {
    // The first bridge call of the message-transport page is the one whose fetch is blocked and
    // that the bridge resends as a host message; warming up puts it outside the figures.
    for (const kind of kindsOfPage) {
      await sequential(kinds[kind], warmUpCalls);
      await concurrent(kinds[kind], warmUpCalls, inFlight);
    }
    const cases = [];
    for (const kind of kindsOfPage) {
      for (const mode of Object.keys(modes)) cases.push({ kind, mode });
    }
    const samples = [];
    for (let round = 0; round < rounds; round += 1) {
      // Rotated each round, so that no case always runs right after the same other one.
      const shift = round % cases.length;
      for (const { kind, mode } of cases.slice(shift).concat(cases.slice(0, shift))) {
        // The program reads the processor time of the shell's processes at both marks.
        report({ kind: "mark", edge: "start", call: kind, mode });
        const milliseconds = await modes[mode](kinds[kind]);
        report({ kind: "mark", edge: "end", call: kind, mode, calls });
        samples.push({ kind, mode, round, calls, milliseconds });
      }
    }
    if (page === "request" && events > 1) await measureEvents(samples);
    const stages = await (page === "message" ? pageStages() : requestStages());
    report({ kind: "results", page, samples, answers, floorAnswers, deliveries, sending, stages,
             pendingFloorMessages: pendingFloorMessages.size });
  }

  window.addEventListener("load", () => {
    measure().catch((reason) => report({ kind: "error", text: String(reason) }));
  });
})();
//# sourceURL=bench/bridge/bridge_bench.js
