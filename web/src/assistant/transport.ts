// One model call of the assistant: the request body, sent through the back end's streaming command
// on the desktop or with the browser's own fetch, and read into content and tool calls. Also the
// model list and the connection test.

import { desktopBridge, hasHostBridge, invoke } from "../shared/bridge";
import { chatCompletionsUrl, isAiConfigured, modelsUrl, type AiConfig } from "./providers";
import {
  accumulatingParser,
  aiErrorText,
  httpErrorMessage,
  parseCompletion,
  StreamAccumulator,
  type ChatCallResult,
} from "./stream";
import { cutText } from "./text";
import type { ToolDefinition } from "./tools";

/** A chat message in the service's format. */
export type ChatMessage = Record<string, unknown>;

export interface ChatCallRequest {
  config: AiConfig;
  messages: ChatMessage[];
  tools?: readonly ToolDefinition[];
  maxTokens?: number;
  signal?: AbortSignal;
  onContent?: (content: string) => void;
}

export const transportTexts = {
  notConfigured: "请先填写接口地址和模型名称",
  streamBroken: "接收模型输出时中断：",
  notJson: "上游返回的不是合法 JSON",
  noList: "上游没有返回模型列表（期望 data 数组）",
  emptyList: "接口返回了空模型列表，请手动填写模型名称",
  testCancelled: "测试已取消",
  testNoText: "接口已响应，但没有返回文本；请确认模型名称可用",
} as const;

export const maxModelCount = 300;
export const maxModelNameChars = 120;

export function connectionFailedText(detail: string): string {
  return `无法连接模型接口（${detail}）。网页版可能被浏览器跨域策略拦截，桌面版不受此限制。`;
}

/** The request body; key order is part of the form. */
export function buildChatBody(request: ChatCallRequest): Record<string, unknown> {
  const body: Record<string, unknown> = {
    model: request.config.model.trim(),
    messages: request.messages,
    stream: true,
    temperature: request.config.temperature,
  };
  if (request.maxTokens !== undefined && request.maxTokens !== 0) {
    body.max_tokens = request.maxTokens;
  }
  if (request.tools && request.tools.length > 0) {
    body.tools = request.tools;
    body.tool_choice = "auto";
  }
  return body;
}

export function createRequestId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return crypto.randomUUID();
  }
  return `ai_${Date.now()}_${Math.random().toString(36).slice(2)}`;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

async function chatViaDesktop(request: ChatCallRequest): Promise<ChatCallResult> {
  const bridge = desktopBridge();
  if (!bridge) throw new Error("Quillpad host bridge missing");
  const url = chatCompletionsUrl(request.config.baseUrl);
  const requestId = createRequestId();
  const accumulator = new StreamAccumulator();
  let raw = "";
  let streaming = true;
  let cancelled = false;
  let errorText: string | null = null;
  const parser = accumulatingParser(accumulator, request.onContent);
  const channel = new bridge.Channel((event) => {
    if (!isObject(event)) return;
    switch (event.kind) {
      case "meta":
        streaming = event.streaming === true;
        break;
      case "chunk": {
        const text = typeof event.text === "string" ? event.text : "";
        if (streaming) parser.feed(text + "\n");
        else raw += text;
        break;
      }
      case "error":
        errorText = typeof event.message === "string" ? event.message : "";
        break;
      case "cancelled":
        cancelled = true;
        break;
    }
  });
  const onAbort = () => {
    invoke("ai_chat_cancel", { requestId }).catch(() => undefined);
  };
  const { signal } = request;
  signal?.addEventListener("abort", onAbort);
  try {
    if (signal?.aborted) onAbort();
    await invoke("ai_chat_stream", {
      request: {
        requestId,
        url,
        apiKey: request.config.apiKey.trim(),
        body: buildChatBody(request),
      },
      onEvent: channel,
    });
  } catch (failure) {
    if (signal?.aborted) {
      cancelled = true;
    } else {
      throw new Error(aiErrorText(failure));
    }
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
  if (cancelled) return accumulator.result(true);
  if (errorText !== null) throw new Error(errorText);
  if (!streaming) {
    const result = parseCompletion(raw);
    if (result.content !== "") request.onContent?.(result.content);
    return result;
  }
  parser.flush();
  return accumulator.result(false);
}

function requestHeaders(apiKey: string, accept: string): Record<string, string> {
  const headers: Record<string, string> = { Accept: accept };
  const key = apiKey.trim();
  if (key !== "") headers.Authorization = `Bearer ${key}`;
  return headers;
}

async function chatViaFetch(request: ChatCallRequest): Promise<ChatCallResult> {
  const url = chatCompletionsUrl(request.config.baseUrl);
  const { signal } = request;
  let response: Response;
  try {
    response = await fetch(url, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        ...requestHeaders(request.config.apiKey, "text/event-stream"),
      },
      body: JSON.stringify(buildChatBody(request)),
      signal,
      credentials: "omit",
      mode: "cors",
    });
  } catch (failure) {
    if (signal?.aborted) {
      return { content: "", toolCalls: [], finishReason: null, cancelled: true };
    }
    throw new Error(connectionFailedText(aiErrorText(failure)));
  }
  if (response.status < 200 || response.status > 299) {
    const body = await response.text().catch(() => "");
    throw new Error(httpErrorMessage(response.status, body));
  }
  const type = response.headers.get("content-type") ?? "";
  if (!type.includes("text/event-stream") || !response.body) {
    const result = parseCompletion(await response.text());
    if (result.content !== "") request.onContent?.(result.content);
    return result;
  }
  const accumulator = new StreamAccumulator();
  const parser = accumulatingParser(accumulator, request.onContent);
  const decoder = new TextDecoder("utf-8");
  const reader = response.body.getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parser.feed(decoder.decode(value, { stream: true }));
    }
  } catch (failure) {
    if (signal?.aborted) return accumulator.result(true);
    throw new Error(transportTexts.streamBroken + aiErrorText(failure));
  }
  parser.feed(decoder.decode());
  parser.flush();
  return accumulator.result(false);
}

export function chatCompletion(request: ChatCallRequest): Promise<ChatCallResult> {
  if (!isAiConfigured(request.config)) {
    return Promise.reject(new Error(transportTexts.notConfigured));
  }
  return hasHostBridge() ? chatViaDesktop(request) : chatViaFetch(request);
}

/** A model-list item's name, or null. */
function modelName(item: unknown): string | null {
  if (typeof item === "string") return item.trim();
  if (!isObject(item)) return null;
  for (const field of ["id", "name", "model"]) {
    if (field in item && item[field] !== undefined) {
      const value = item[field];
      return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
    }
  }
  return null;
}

const englishCollator = new Intl.Collator("en");

export function parseModelList(text: string): string[] {
  let root: unknown;
  try {
    root = JSON.parse(text);
  } catch {
    throw new Error(transportTexts.notJson);
  }
  const list = Array.isArray(root)
    ? root
    : isObject(root)
      ? "data" in root && root.data !== undefined
        ? root.data
        : root.models
      : undefined;
  if (!Array.isArray(list)) throw new Error(transportTexts.noList);
  const names: string[] = [];
  const seen = new Set<string>();
  for (const item of list) {
    const name = modelName(item);
    if (name === null || name === "") continue;
    const cut = cutText(name, maxModelNameChars);
    if (seen.has(cut)) continue;
    seen.add(cut);
    names.push(cut);
    if (names.length === maxModelCount) break;
  }
  return names.sort(englishCollator.compare);
}

export async function listModels(config: AiConfig): Promise<string[]> {
  const url = modelsUrl(config.baseUrl);
  let body: string;
  if (hasHostBridge()) {
    let answer: unknown;
    try {
      answer = await invoke("ai_list_models", { request: { url, apiKey: config.apiKey.trim() } });
    } catch (failure) {
      throw new Error(aiErrorText(failure));
    }
    const result = isObject(answer) ? answer : {};
    const status = typeof result.status === "number" ? result.status : 0;
    body = typeof result.body === "string" ? result.body : "";
    if (status < 200 || status > 299) throw new Error(httpErrorMessage(status, body));
  } else {
    let response: Response;
    try {
      response = await fetch(url, {
        method: "GET",
        headers: requestHeaders(config.apiKey, "application/json"),
        credentials: "omit",
        mode: "cors",
      });
    } catch (failure) {
      throw new Error(connectionFailedText(aiErrorText(failure)));
    }
    body = await response.text().catch(() => "");
    if (response.status < 200 || response.status > 299) {
      throw new Error(httpErrorMessage(response.status, body));
    }
  }
  const names = parseModelList(body);
  if (names.length === 0) throw new Error(transportTexts.emptyList);
  return names;
}

export async function testAiConnection(
  config: AiConfig,
): Promise<{ latency: number; reply: string }> {
  if (!isAiConfigured(config)) throw new Error(transportTexts.notConfigured);
  const started = performance.now();
  const result = await chatCompletion({
    config,
    messages: [{ role: "user", content: "只回复两个字：收到" }],
    maxTokens: 24,
  });
  if (result.cancelled) throw new Error(transportTexts.testCancelled);
  const reply = result.content.trim();
  if (reply === "") throw new Error(transportTexts.testNoText);
  return { latency: Math.round(performance.now() - started), reply: cutText(reply, 60) };
}
