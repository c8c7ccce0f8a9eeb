// A scripted OpenAI-compatible chat service for the assistant's tests. It answers each chat
// request with the next scripted reply as an event stream, through a fake fetch (browser mode) or
// through the fake bridge's streaming command (desktop), and keeps every request body it got.

import type { CommandArgs, FakeBridge, FakeChannel } from "../shared/testing/fakeBridge";

export interface ScriptedCall {
  name: string;
  arguments: unknown;
}

export interface ScriptedReply {
  content?: string;
  toolCalls?: ScriptedCall[];
}

export type ChatBody = {
  model: string;
  messages: { role: string; content: string; tool_call_id?: string; name?: string }[];
  tools?: { function: { name: string } }[];
  [key: string]: unknown;
};

let callCounter = 0;

/** The event-stream lines of one reply: content in two pieces, each call's arguments in two. */
export function replyLines(reply: ScriptedReply): string[] {
  const chunk = (delta: object, finish: string | null = null) =>
    "data: " + JSON.stringify({ choices: [{ index: 0, delta, finish_reason: finish }] });
  const lines: string[] = [];
  const content = reply.content ?? "";
  if (content !== "") {
    const half = Math.ceil(content.length / 2);
    lines.push(chunk({ content: content.slice(0, half) }), chunk({ content: content.slice(half) }));
  }
  (reply.toolCalls ?? []).forEach((call, index) => {
    const args =
      typeof call.arguments === "string" ? call.arguments : JSON.stringify(call.arguments);
    const cut = Math.ceil(args.length / 2);
    callCounter += 1;
    lines.push(
      chunk({
        tool_calls: [
          {
            index,
            id: `call_fake_${callCounter}`,
            type: "function",
            function: { name: call.name, arguments: args.slice(0, cut) },
          },
        ],
      }),
      chunk({ tool_calls: [{ index, function: { arguments: args.slice(cut) } }] }),
    );
  });
  lines.push(chunk({}, reply.toolCalls?.length ? "tool_calls" : "stop"), "data: [DONE]");
  return lines;
}

export class FakeChatService {
  readonly requests: { url: string; body: ChatBody; headers: Record<string, string> }[] = [];
  private readonly replies: ScriptedReply[] = [];

  /** Queues replies; once they are used up, every request is answered with "好的。". */
  script(...replies: ScriptedReply[]): this {
    this.replies.push(...replies);
    return this;
  }

  private next(url: string, body: ChatBody, headers: Record<string, string>): string[] {
    this.requests.push({ url, body, headers });
    return replyLines(this.replies.shift() ?? { content: "好的。" });
  }

  /** A fetch for browser mode. */
  readonly fetch = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const body = JSON.parse(String(init?.body)) as ChatBody;
    const headers = { ...(init?.headers as Record<string, string>) };
    const text = this.next(String(input), body, headers).join("\n\n") + "\n\n";
    const bytes = new TextEncoder().encode(text);
    const stream = new ReadableStream<Uint8Array>({
      start(controller) {
        // Two pieces, cut inside the text, so lines and characters cross a piece border.
        const cut = Math.floor(bytes.length / 2);
        controller.enqueue(bytes.slice(0, cut));
        controller.enqueue(bytes.slice(cut));
        controller.close();
      },
    });
    return new Response(stream, { status: 200, headers: { "content-type": "text/event-stream" } });
  };

  /** Answers `ai_chat_stream` on a fake bridge as the back end does: meta, line chunks, done. */
  attachTo(bridge: FakeBridge): this {
    bridge.on("ai_chat_stream", (args: CommandArgs) => {
      const request = args.request as { url: string; apiKey: string; body: ChatBody };
      const channel = args.onEvent as FakeChannel;
      const lines = this.next(request.url, request.body, { apiKey: request.apiKey });
      channel.onMessage({ kind: "meta", status: 200, streaming: true });
      for (const line of lines) channel.onMessage({ kind: "chunk", text: line });
      channel.onMessage({ kind: "done" });
      return null;
    });
    bridge.on("ai_chat_cancel", () => null);
    return this;
  }

  /** The tool results the model was sent in the last request, parsed. */
  lastToolResults(): unknown[] {
    const last = this.requests[this.requests.length - 1];
    return (last?.body.messages ?? [])
      .filter((message) => message.role === "tool")
      .map((message) => JSON.parse(message.content) as unknown);
  }
}

/** One request to a `HeldService`, waiting for the test to answer it. */
export interface HeldRequest {
  url: string;
  /** The chat request's body; null for a model list. */
  body: ChatBody | null;
  answer: (response: Response) => void;
}

/**
 * A slow chat service for browser mode: every request waits, with nothing sent back, until the
 * test answers it, in any order.
 */
export class HeldService {
  readonly pending: HeldRequest[] = [];

  readonly fetch = (input: RequestInfo | URL, init?: RequestInit): Promise<Response> =>
    new Promise<Response>((answer) => {
      const body = typeof init?.body === "string" ? (JSON.parse(init.body) as ChatBody) : null;
      this.pending.push({ url: String(input), body, answer });
    });
}

/** A chat reply whose whole text is `content`, as an event stream. */
export function chatReply(content: string): Response {
  const text = replyLines({ content }).join("\n\n") + "\n\n";
  return new Response(text, { status: 200, headers: { "content-type": "text/event-stream" } });
}

/** A model list in the service's `data` form. */
export function modelsReply(...names: string[]): Response {
  return new Response(JSON.stringify({ data: names.map((id) => ({ id })) }), { status: 200 });
}

/** A refusal with the service's error object. */
export function errorReply(status: number, message: string): Response {
  return new Response(JSON.stringify({ error: { message } }), { status });
}
