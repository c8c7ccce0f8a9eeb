// The host bridge's other half, injected at document start into the
// app-origin main frame only, in a script world of its own. Only this world
// has the message handler and the per-start key: no script of the page's own
// world, and no script of any frame inside the page, can post to the native
// side. The bridge object in the page's world hands each call over as a
// "quillpad-call" event on the document, its text "<id>\n<command>\n<args>";
// the answer text comes back as the event "quillpad-answer-<id>". Text only
// crosses between the worlds, never objects.
(() => {
  "use strict";
  const key = "@BRIDGE_KEY@";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillpad;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const answer = (id, text) => document.dispatchEvent(new CustomEvent(`quillpad-answer-${id}`, { detail: text }));

  document.addEventListener("quillpad-call", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    const cut = text.indexOf("\n");
    if (cut <= 0) return;
    const id = text.slice(0, cut);
    if (!/^[0-9]+$/.test(id)) return;
    // Taken: the caller waits for the answer.
    event.preventDefault();
    post(key + text.slice(cut)).then(
      (reply) => answer(id, String(reply)),
      (error) => answer(id, String(error && error.message ? error.message : error)),
    );
  });
})();
