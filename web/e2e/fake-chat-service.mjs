// A fake OpenAI-compatible chat service on the loopback address, for the assistant's end-to-end
// runs in the browser and in the desktop window. Each chat request is answered as an event
// stream by the reply that `respond(body, index)` gives: {content} and/or {toolCalls: [{name,
// arguments}]}. It answers browser preflights, since the page calls it from another origin.
// A request that `hold(body, index)` picks waits, with nothing sent back yet, until the test calls
// `release()`: a model still thinking while the learner goes on working in the window.

import { createServer } from "node:http";

const corsHeaders = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
  "Access-Control-Allow-Headers": "authorization, content-type, accept",
};

function sseLines(reply, index) {
  const chunk = (delta, finish = null) =>
    `data: ${JSON.stringify({ id: `chat-${index}`, choices: [{ index: 0, delta, finish_reason: finish }] })}`;
  const lines = [];
  const content = reply.content ?? "";
  // Content in pieces of three characters, as a streaming service sends it.
  for (let i = 0; i < content.length; i += 3)
    lines.push(chunk({ content: content.slice(i, i + 3) }));
  (reply.toolCalls ?? []).forEach((call, position) => {
    const args = JSON.stringify(call.arguments);
    const cut = Math.ceil(args.length / 2);
    lines.push(
      chunk({
        tool_calls: [
          {
            index: position,
            id: `call_${index}_${position}`,
            type: "function",
            function: { name: call.name, arguments: args.slice(0, cut) },
          },
        ],
      }),
      chunk({ tool_calls: [{ index: position, function: { arguments: args.slice(cut) } }] }),
    );
  });
  lines.push(chunk({}, reply.toolCalls?.length ? "tool_calls" : "stop"), "data: [DONE]");
  return lines;
}

/** A promise with the function that settles it. */
function arrival() {
  let reached;
  const promise = new Promise((resolve) => (reached = resolve));
  return { promise, reached };
}

/**
 * Starts the service; answers {url (the base address with /v1), requests, held, release, close}.
 * `held()` settles once a request `hold` picked is waiting; `release()` lets every waiting one go
 * on, and later ones that `hold` picks wait again.
 */
export async function startFakeChatService(respond, { hold = () => false } = {}) {
  const requests = [];
  let waiting = [];
  let arrived = arrival();
  const release = () => {
    const going = waiting;
    waiting = [];
    arrived = arrival();
    for (const answer of going) answer();
  };
  const server = createServer((request, response) => {
    if (request.method === "OPTIONS") {
      response.writeHead(204, corsHeaders);
      response.end();
      return;
    }
    const path = new URL(request.url ?? "/", "http://127.0.0.1").pathname;
    if (request.method === "GET" && path === "/v1/models") {
      response.writeHead(200, { ...corsHeaders, "Content-Type": "application/json" });
      response.end(JSON.stringify({ data: [{ id: "fake-model" }] }));
      return;
    }
    if (request.method !== "POST" || path !== "/v1/chat/completions") {
      response.writeHead(404, corsHeaders);
      response.end('{"error":{"message":"not found"}}');
      return;
    }
    let text = "";
    request.setEncoding("utf8");
    request.on("data", (piece) => (text += piece));
    request.on("end", () => {
      const body = JSON.parse(text);
      const index = requests.length;
      requests.push({ body, authorization: request.headers.authorization ?? null });
      const answer = () => {
        const reply = respond(body, index);
        response.writeHead(200, {
          ...corsHeaders,
          "Content-Type": "text/event-stream; charset=utf-8",
          "Cache-Control": "no-cache",
        });
        for (const line of sseLines(reply, index)) response.write(`${line}\n\n`);
        response.end();
      };
      if (!hold(body, index)) {
        answer();
        return;
      }
      waiting.push(answer);
      arrived.reached(index);
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/v1`,
    requests,
    held: () => arrived.promise,
    release,
    close: () => {
      release();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

/**
 * The assistant road's replies: first star one word and delete another, then, once the tool
 * results are back, a closing sentence.
 */
export function starAndDeleteReplies(starred, deleted) {
  return (body) => {
    const last = body.messages[body.messages.length - 1];
    if (last.role === "user") {
      return {
        content: "好的，马上处理。",
        toolCalls: [
          { name: "set_word_mark", arguments: { ids: [starred.id], mark: "starred" } },
          { name: "delete_words", arguments: { ids: [deleted.id] } },
        ],
      };
    }
    return { content: `已把 **${starred.word}** 加星标，并删除了 ${deleted.word}。` };
  };
}

/** The request and tool-result checks both roads share. */
export function checkRoadRequests(assert, requests, starred, deleted) {
  assert.equal(requests.length, 2);
  const [first, second] = requests.map((r) => r.body);
  assert.deepEqual(Object.keys(first), [
    "model",
    "messages",
    "stream",
    "temperature",
    "tools",
    "tool_choice",
  ]);
  assert.equal(first.model, "fake-model");
  assert.equal(first.tools.length, 27);
  assert.equal(first.messages[0].role, "system");
  const results = second.messages
    .filter((m) => m.role === "tool")
    .map((m) => JSON.parse(m.content));
  assert.deepEqual(results, [
    { ok: true, updated: 1, matched: 1, truncated: false },
    { ok: true, deleted: 1, words: [deleted.word], truncated: false },
  ]);
  assert.ok(second.messages.some((m) => m.role === "user" && m.content.includes(starred.word)));
}
