// Reading what a chat service answers: event-stream lines, the deltas they carry, the
// accumulation of one streamed reply, a whole non-streamed reply, and failed statuses.

import { cutText } from "./text";

export interface ToolCall {
  id: string;
  name: string;
  /** The arguments as the model wrote them: JSON text, possibly empty. */
  arguments: string;
}

export interface ToolCallDelta {
  index: number;
  id?: string;
  name?: string;
  arguments?: string;
}

export interface StreamDelta {
  content?: string;
  toolCalls?: ToolCallDelta[];
  finishReason?: string;
}

export interface ChatCallResult {
  content: string;
  toolCalls: ToolCall[];
  finishReason: string | null;
  cancelled: boolean;
}

export const streamTexts = {
  unreadable: "模型接口返回了无法解析的内容",
  empty: "模型接口返回了空内容",
  upstreamError: "模型接口返回错误",
  noChoices: "模型接口没有返回 choices",
  callFailed: "模型接口调用失败",
} as const;

type JsonObject = Record<string, unknown>;

function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

export interface SseParser {
  feed(text: string): void;
  flush(): void;
}

/** Splits event-stream text into lines and hands each data payload to `onPayload`. */
export function createSseParser(onPayload: (payload: string) => void): SseParser {
  let buffer = "";
  const handleLine = (raw: string) => {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (line === "" || line.startsWith(":") || !line.startsWith("data:")) return;
    const payload = line.slice("data:".length).trim();
    if (payload !== "") onPayload(payload);
  };
  return {
    feed(text) {
      buffer += text;
      let end = buffer.indexOf("\n");
      while (end !== -1) {
        handleLine(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        end = buffer.indexOf("\n");
      }
    },
    flush() {
      if (buffer !== "") {
        const rest = buffer;
        buffer = "";
        handleLine(rest);
      }
    },
  };
}

export function parseToolCallDeltas(value: unknown): ToolCallDelta[] {
  if (!Array.isArray(value)) return [];
  const deltas: ToolCallDelta[] = [];
  value.forEach((item, position) => {
    if (!isObject(item)) return;
    const delta: ToolCallDelta = {
      index: typeof item.index === "number" ? item.index : position,
    };
    if (typeof item.id === "string") delta.id = item.id;
    const fn = item.function;
    if (isObject(fn)) {
      if (typeof fn.name === "string") delta.name = fn.name;
      if (typeof fn.arguments === "string") delta.arguments = fn.arguments;
    }
    deltas.push(delta);
  });
  return deltas;
}

/** One payload: "done" for "[DONE]", null when it carries nothing usable. */
export function parseStreamDelta(payload: string): StreamDelta | "done" | null {
  if (payload === "[DONE]") return "done";
  const parsed = parseJson(payload);
  if (!parsed.ok || !isObject(parsed.value)) return null;
  const choices = parsed.value.choices;
  if (!Array.isArray(choices) || choices.length === 0) return null;
  const choice: unknown = choices[0];
  if (!isObject(choice)) return null;
  const source = isObject(choice.delta)
    ? choice.delta
    : isObject(choice.message)
      ? choice.message
      : {};
  const delta: StreamDelta = {};
  if (typeof source.content === "string") delta.content = source.content;
  const toolCalls = parseToolCallDeltas(source.tool_calls);
  if (toolCalls.length > 0) delta.toolCalls = toolCalls;
  if (typeof choice.finish_reason === "string") delta.finishReason = choice.finish_reason;
  const hasContent = delta.content !== undefined && delta.content !== "";
  if (!hasContent && !delta.toolCalls && delta.finishReason === undefined) return null;
  return delta;
}

interface ToolCallEntry {
  id: string;
  name: string;
  arguments: string;
}

/** Gathers the deltas of one streamed model call. */
export class StreamAccumulator {
  content = "";
  finishReason: string | null = null;
  private readonly calls = new Map<number, ToolCallEntry>();

  apply(delta: StreamDelta): void {
    if (delta.content) this.content += delta.content;
    if (delta.finishReason) this.finishReason = delta.finishReason;
    for (const call of delta.toolCalls ?? []) {
      let entry = this.calls.get(call.index);
      if (!entry) {
        entry = { id: "", name: "", arguments: "" };
        this.calls.set(call.index, entry);
      }
      if (call.id) entry.id = call.id;
      if (call.name) entry.name += call.name;
      if (call.arguments) entry.arguments += call.arguments;
    }
  }

  getToolCalls(): ToolCall[] {
    const now = Date.now();
    return [...this.calls.entries()]
      .sort(([a], [b]) => a - b)
      .filter(([, entry]) => entry.name !== "")
      .map(([index, entry]) => ({
        id: entry.id !== "" ? entry.id : `call_${index}_${now}`,
        name: entry.name,
        arguments: entry.arguments,
      }));
  }

  result(cancelled: boolean): ChatCallResult {
    return {
      content: this.content,
      toolCalls: this.getToolCalls(),
      finishReason: this.finishReason,
      cancelled,
    };
  }
}

/** A line parser feeding `accumulator`, reporting the whole content after every delta. */
export function accumulatingParser(
  accumulator: StreamAccumulator,
  onContent?: (content: string) => void,
): SseParser {
  return createSseParser((payload) => {
    const delta = parseStreamDelta(payload);
    if (delta === null || delta === "done") return;
    accumulator.apply(delta);
    onContent?.(accumulator.content);
  });
}

/** The text of a whole, non-streamed reply. */
export function parseCompletion(text: string): ChatCallResult {
  const parsed = parseJson(text);
  if (!parsed.ok) throw new Error(streamTexts.unreadable);
  const root = parsed.value;
  if (!isObject(root)) throw new Error(streamTexts.empty);
  if (root.error) {
    const message = isObject(root.error) ? root.error.message : undefined;
    throw new Error(typeof message === "string" ? message : streamTexts.upstreamError);
  }
  const choices = root.choices;
  if (!Array.isArray(choices) || choices.length === 0) throw new Error(streamTexts.noChoices);
  const choice: unknown = choices[0];
  const choiceObject = isObject(choice) ? choice : {};
  const message = isObject(choiceObject.message) ? choiceObject.message : {};
  const rawCalls = Array.isArray(message.tool_calls) ? (message.tool_calls as unknown[]) : [];
  const toolCalls = rawCalls
    .map((call, position): ToolCall => {
      const item = isObject(call) ? call : {};
      const fn = isObject(item.function) ? item.function : {};
      return {
        id: typeof item.id === "string" && item.id !== "" ? item.id : `call_${position}`,
        name: typeof fn.name === "string" ? fn.name : "",
        arguments: typeof fn.arguments === "string" ? fn.arguments : "{}",
      };
    })
    .filter((call) => call.name !== "");
  return {
    content: typeof message.content === "string" ? message.content : "",
    toolCalls,
    finishReason:
      typeof choiceObject.finish_reason === "string" ? choiceObject.finish_reason : null,
    cancelled: false,
  };
}

/** The message for a failed HTTP status. */
export function httpErrorMessage(status: number, body: string): string {
  let detail = body.trim();
  if (detail !== "") {
    const parsed = parseJson(detail);
    if (parsed.ok && isObject(parsed.value)) {
      const error = parsed.value.error;
      const nested = isObject(error) ? error.message : undefined;
      if (typeof nested === "string") detail = nested;
      else if (typeof parsed.value.message === "string") detail = parsed.value.message;
    }
  }
  const head = `模型接口返回 ${status}`;
  return detail === "" ? head : `${head}：${cutText(detail, 240)}`;
}

/** A failure's text: an error's message, a text unchanged, anything else a fixed text. */
export function aiErrorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  return streamTexts.callFailed;
}
