// A fake OpenAI-compatible chat service on the loopback address, for the assistant's end-to-end
// runs in the browser and in the desktop window. It serves any base path ("/v1", "/v2", …): each
// chat request is answered as an event stream by the reply that `respond(body, index)` gives:
// {content} and/or {toolCalls: [{name, arguments}]}, or a refusal {status, error}; a model list by
// the names `models(base)` gives. It answers browser preflights, since the page calls it from
// another origin. A chat request that `hold(body, index)` picks, or a model list that
// `holdList(base, index)` picks, waits with nothing sent back yet until the test releases it: a
// model still thinking, or a slow service, while the learner goes on working in the window.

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

/**
 * Starts the service; answers {url (the base address with /v1), requests, listRequests (the base
 * path of each model list asked for), held, release, close}. `held(n)` settles once at least n held requests are waiting (one by default);
 * `release(pick)` answers every waiting request that `pick({kind: "chat" or "models", base,
 * index})` accepts (all by default); later ones that `hold` or `holdList` picks wait again.
 */
export async function startFakeChatService(
  respond,
  { hold = () => false, holdList = () => false, models = () => ["fake-model"] } = {},
) {
  const requests = [];
  const listRequests = [];
  let waiting = [];
  let watchers = [];
  const wait = (request) => {
    waiting.push(request);
    const ready = watchers.filter((watcher) => waiting.length >= watcher.count);
    watchers = watchers.filter((watcher) => waiting.length < watcher.count);
    for (const watcher of ready) watcher.resolve();
  };
  const held = (count = 1) =>
    waiting.length >= count
      ? Promise.resolve()
      : new Promise((resolve) => watchers.push({ count, resolve }));
  const release = (pick = () => true) => {
    const going = waiting.filter((request) => pick(request));
    waiting = waiting.filter((request) => !going.includes(request));
    for (const request of going) request.answer();
  };
  const server = createServer((request, response) => {
    if (request.method === "OPTIONS") {
      response.writeHead(204, corsHeaders);
      response.end();
      return;
    }
    const path = new URL(request.url ?? "/", "http://127.0.0.1").pathname;
    const list = request.method === "GET" ? /^(.*)\/models$/.exec(path) : null;
    if (list) {
      const base = list[1];
      const index = listRequests.length;
      listRequests.push(base);
      const answer = () => {
        response.writeHead(200, { ...corsHeaders, "Content-Type": "application/json" });
        response.end(JSON.stringify({ data: models(base).map((id) => ({ id })) }));
      };
      if (holdList(base, index)) wait({ kind: "models", base, index, answer });
      else answer();
      return;
    }
    const chat = request.method === "POST" ? /^(.*)\/chat\/completions$/.exec(path) : null;
    if (!chat) {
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
        if (reply.status !== undefined) {
          response.writeHead(reply.status, { ...corsHeaders, "Content-Type": "application/json" });
          response.end(JSON.stringify({ error: { message: reply.error } }));
          return;
        }
        response.writeHead(200, {
          ...corsHeaders,
          "Content-Type": "text/event-stream; charset=utf-8",
          "Cache-Control": "no-cache",
        });
        for (const line of sseLines(reply, index)) response.write(`${line}\n\n`);
        response.end();
      };
      if (hold(body, index)) wait({ kind: "chat", base: chat[1], index, answer });
      else answer();
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/v1`,
    requests,
    listRequests,
    held,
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
