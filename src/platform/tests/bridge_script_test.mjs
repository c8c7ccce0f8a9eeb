// Runs the injected bridge scripts against a fake WebKit message handler:
// the bridge object in the page's world, the relay in a world of its own,
// the two sharing only the document.
// Usage: node bridge_script_test.mjs path/to/bridge_script.js path/to/bridge_relay.js
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const source = readFileSync(process.argv[2], "utf8");
const relaySource = readFileSync(process.argv[3], "utf8").replace("@BRIDGE_KEY@", "KEY0123456789abcdefg");

// `answer` gives the native side's answer text to an envelope, or throws as
// a refusal does; with `relay: false` the bridge's world is missing.
function load(answer, { relay = true } = {}) {
  const sent = [];
  const document = new EventTarget();
  if (relay) {
    const handler = {
      postMessage: async (envelope) => {
        sent.push(envelope);
        return answer(envelope);
      },
    };
    const bridgeWorld = { webkit: { messageHandlers: { quillpad: handler } } };
    vm.runInNewContext(relaySource, { window: bridgeWorld, document, CustomEvent });
  }
  const window = {};
  vm.runInNewContext(source, { window, document, CustomEvent, console });
  return { window, sent, bridge: window.__QUILLPAD__ };
}

const tests = [];
const test = (name, fn) => tests.push([name, fn]);

test("a call carries the key, the command and the arguments as JSON text", async () => {
  const { bridge, sent } = load(() => JSON.stringify({ ok: true, value: [1, 2.5] }));
  assert.equal(JSON.stringify(await bridge.invoke("list_words", { a: 1 })), "[1,2.5]");
  assert.equal(sent[0], 'KEY0123456789abcdefg\n"list_words"\n{"a":1}');
  await bridge.invoke("list_groups");
  assert.equal(sent[1], 'KEY0123456789abcdefg\n"list_groups"\n{}');
});

test("a rejection carries the message text unchanged", async () => {
  const { bridge } = load(() => JSON.stringify({ ok: false, error: "Command nope not found" }));
  await assert.rejects(bridge.invoke("nope", {}), (e) => e === "Command nope not found");
});

test("calls answered out of order each get their own answer", async () => {
  const waiting = [];
  const { bridge } = load(
    (envelope) =>
      new Promise((resolve) => waiting.push(() => resolve(JSON.stringify({ ok: true, value: envelope.slice(21) })))),
  );
  const first = bridge.invoke("first", { n: 1 });
  const second = bridge.invoke("second", { n: 2 });
  waiting[1]();
  waiting[0]();
  assert.deepEqual(await Promise.all([first, second]), ['"first"\n{"n":1}', '"second"\n{"n":2}']);
});

test("a call the native side refuses, or no relay takes, rejects with an error", async () => {
  const refused = load(() => {
    throw new Error("bridge call refused");
  });
  await assert.rejects(refused.bridge.invoke("list_words", {}), { name: "Error", message: "bridge call refused" });
  const alone = load(() => "{}", { relay: false });
  await assert.rejects(alone.bridge.invoke("list_words", {}), { name: "Error", message: "bridge call refused" });
});

test("channels are markers in the call and receive messages in index order", async () => {
  let deliver;
  const got = [];
  const { bridge, window, sent } = load(async () => {
    // Messages reach the page before the answer; here out of order.
    deliver(1, 1, '"b"');
    deliver(1, 0, '"a"');
    deliver(1, 2, '{"c":3}');
    deliver(1, 0, '"duplicate"');
    return JSON.stringify({ ok: true, value: null });
  });
  deliver = window.__quillpadDeliver;
  const channel = new bridge.Channel((m) => got.push(m));
  assert.equal(await bridge.invoke("ai_chat_stream", { request: {}, onEvent: channel }), null);
  assert.match(sent[0], /"onEvent":\{"__quillpadChannel":1\}/);
  assert.equal(JSON.stringify(got), '["a","b",{"c":3}]');
  // The call has ended: its channel takes no further messages.
  deliver(1, 3, '"late"');
  assert.equal(got.length, 3);
});

test("the bridge object cannot be replaced by the page", () => {
  const { bridge, window } = load(() => "null");
  assert.throws(() => {
    window.__QUILLPAD__ = { invoke: () => "fake" };
  }, TypeError);
  assert.equal(window.__QUILLPAD__, bridge);
  assert.ok(Object.isFrozen(bridge));
});

let failed = 0;
for (const [name, fn] of tests) {
  try {
    await fn();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${name}\n${error.stack}`);
  }
}
process.exit(failed === 0 ? 0 : 1);
