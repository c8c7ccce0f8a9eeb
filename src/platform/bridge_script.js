// The host bridge, injected at document start into the app-origin main frame
// only. It defines window.__QUILLPAD__ with invoke(command, args) and the
// callback-channel class. Calls and answers cross as JSON text, so the native
// reader tells 1 from 1.0. The page's world has no message handler: each call
// goes as a "quillpad-call" event on the document to the relay in the
// bridge's own script world (bridge_relay.js), which adds the per-start key
// and posts it, and whose answer comes back as "quillpad-answer-<id>".
(() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__QUILLPAD__")) return;
  const refused = "bridge call refused";
  let nextCallId = 1;

  // The answer text of one call; rejects when no relay takes the call.
  const post = (text) =>
    new Promise((resolve, reject) => {
      const id = nextCallId++;
      const type = `quillpad-answer-${id}`;
      const take = (event) => resolve(event.detail);
      document.addEventListener(type, take, { once: true });
      const call = new CustomEvent("quillpad-call", { detail: `${id}\n${text}`, cancelable: true });
      if (document.dispatchEvent(call)) {
        document.removeEventListener(type, take);
        reject(new Error(refused));
      }
    });

  const channels = new Map();
  let nextChannelId = 1;

  class Channel {
    #id;
    #next = 0;
    #early = new Map();

    constructor(onmessage) {
      this.onmessage = typeof onmessage === "function" ? onmessage : () => {};
      this.#id = nextChannelId++;
      channels.set(this.#id, this);
    }

    get id() {
      return this.#id;
    }

    toJSON() {
      return { __quillpadChannel: this.#id };
    }

    // Hands messages to onmessage strictly in index order; one that arrives
    // early waits for those before it.
    receive(index, message) {
      if (index < this.#next) return;
      this.#early.set(index, message);
      while (this.#early.has(this.#next)) {
        const next = this.#early.get(this.#next);
        this.#early.delete(this.#next);
        this.#next += 1;
        try {
          this.onmessage(next);
        } catch (error) {
          console.error(error);
        }
      }
    }
  }

  const channelsIn = (args) =>
    args && typeof args === "object" ? Object.values(args).filter((v) => v instanceof Channel) : [];

  const invoke = async (command, args = {}) => {
    const used = channelsIn(args);
    try {
      const text = await post(`${JSON.stringify(String(command))}\n${JSON.stringify(args ?? {})}`);
      // An answer is a JSON object; anything else is why the call was refused.
      if (typeof text !== "string" || !text.startsWith("{")) throw new Error(String(text));
      const answer = JSON.parse(text);
      if (answer.ok) return answer.value;
      throw answer.error;
    } finally {
      // A command sends on its channels only before it answers.
      for (const channel of used) channels.delete(channel.id);
    }
  };

  // Called by the native side with the payload as data, never as source.
  const deliver = (id, index, payload) => {
    const channel = channels.get(id);
    if (channel) channel.receive(index, JSON.parse(payload));
  };

  const bridge = Object.freeze({ invoke, Channel });
  Object.defineProperty(window, "__QUILLPAD__", { value: bridge, enumerable: true });
  Object.defineProperty(window, "__quillpadDeliver", { value: deliver });
})();
