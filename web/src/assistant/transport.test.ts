import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../shared/testing/fakeBridge";
import {
  chatCompletionsUrl,
  defaultAiConfig,
  modelsUrl,
  sanitizeAiConfig,
  type AiConfig,
} from "./providers";
import {
  createSseParser,
  httpErrorMessage,
  parseCompletion,
  parseStreamDelta,
  StreamAccumulator,
} from "./stream";
import { FakeChatService, type ScriptedReply } from "./test-support";
import { aiToolDefinitions } from "./tools";
import { buildChatBody, chatCompletion, listModels, parseModelList } from "./transport";

const config: AiConfig = {
  ...defaultAiConfig,
  provider: "custom",
  baseUrl: "http://127.0.0.1:9/v1/",
  apiKey: "  sk-test  ",
  model: " fake-model ",
};

afterEach(() => {
  removeFakeBridge();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("addresses", () => {
  it.each([
    ["https://api.example.com/v1", "https://api.example.com/v1/chat/completions"],
    ["  https://api.example.com/v1/// ", "https://api.example.com/v1/chat/completions"],
    ["HTTP://host/v1/Chat/Completions/", "HTTP://host/v1/Chat/Completions"],
    ["/v1", "/v1/chat/completions"],
  ])("%s gives %s", (base, chat) => {
    expect(chatCompletionsUrl(base)).toBe(chat);
  });

  it("derives the model address and refuses blanks and other schemes", () => {
    expect(modelsUrl("https://h/v1/chat/completions")).toBe("https://h/v1/models");
    expect(modelsUrl("https://h/v1/CHAT/COMPLETIONS")).toBe("https://h/v1/models");
    expect(() => chatCompletionsUrl(" / ")).toThrow("请填写接口地址");
    expect(() => chatCompletionsUrl("ws://h/v1")).toThrow(
      "接口地址需要以 http://、https:// 或 / 开头",
    );
  });

  it("loads a stored configuration through its rules", () => {
    expect(sanitizeAiConfig({ temperature: 5, provider: "nope", apiKey: 12 })).toMatchObject({
      temperature: 2,
      provider: "deepseek",
      apiKey: "",
    });
    expect(sanitizeAiConfig([1])).toEqual(defaultAiConfig);
  });
});

describe("the request body", () => {
  it("keeps its key order and offers the 27 tools", () => {
    const body = buildChatBody({
      config,
      messages: [{ role: "user", content: "hi" }],
      tools: aiToolDefinitions,
      maxTokens: 24,
    });
    expect(Object.keys(body)).toEqual([
      "model",
      "messages",
      "stream",
      "temperature",
      "max_tokens",
      "tools",
      "tool_choice",
    ]);
    expect(body).toMatchObject({ model: "fake-model", stream: true, tool_choice: "auto" });
    expect(aiToolDefinitions).toHaveLength(27);
    expect(new Set(aiToolDefinitions.map((t) => t.function.name)).size).toBe(27);
    for (const { function: fn } of aiToolDefinitions) {
      expect(fn.parameters).toMatchObject({ type: "object", additionalProperties: false });
    }
    const noTools = buildChatBody({ config, messages: [], tools: [], maxTokens: 0 });
    expect(Object.keys(noTools)).toEqual(["model", "messages", "stream", "temperature"]);
  });

  it("writes the filter tools' schemas with the applied key in the filter's place", () => {
    const schema = (name: string) =>
      aiToolDefinitions.find((t) => t.function.name === name)!.function.parameters;
    expect(schema("delete_words").required).toEqual([]);
    expect(schema("move_words_to_group").properties!.group).toEqual({
      type: "string",
      description: "目标分组名称。",
    });
    expect(Object.keys(schema("set_word_mark").properties!)).toEqual([
      "ids",
      "search",
      "category",
      "group",
      "mark",
      "enabled",
      "dictationEnabled",
      "studyEnabled",
      "all",
    ]);
    expect(schema("get_app_state")).toEqual({
      type: "object",
      properties: {},
      additionalProperties: false,
    });
  });
});

describe("reading replies", () => {
  it("joins streamed tool calls by index and names unnamed ids", () => {
    vi.useFakeTimers({ now: 1234, toFake: ["Date"] });
    const acc = new StreamAccumulator();
    const parser = createSseParser((payload) => {
      const delta = parseStreamDelta(payload);
      if (delta && delta !== "done") acc.apply(delta);
    });
    const line = (delta: object) => `data: ${JSON.stringify({ choices: [{ delta }] })}\r\n`;
    parser.feed(line({ tool_calls: [{ index: 1, function: { name: "navigate" } }] }));
    parser.feed(line({ tool_calls: [{ index: 0, id: "c0", function: { name: "list_" } }] }));
    parser.feed(
      ": comment\nevent: x\n" +
        line({ tool_calls: [{ index: 0, function: { name: "words", arguments: '{"a' } }] }),
    );
    parser.feed("data: [DONE]\n");
    parser.feed(line({ tool_calls: [{ index: 0, function: { arguments: 'll":' } }] }).slice(0, 20));
    parser.feed(line({ tool_calls: [{ index: 0, function: { arguments: 'll":' } }] }).slice(20));
    parser.feed(
      `data: ${JSON.stringify({ choices: [{ delta: { tool_calls: [{ index: 0, function: { arguments: "true}" } }] } }] })}`,
    );
    parser.flush();
    expect(acc.getToolCalls()).toEqual([
      { id: "c0", name: "list_words", arguments: '{"all":true}' },
      { id: "call_1_1234", name: "navigate", arguments: "" },
    ]);
  });

  it("reads a whole reply and turns failed statuses into messages", () => {
    const whole = parseCompletion(
      JSON.stringify({
        choices: [
          {
            message: {
              content: "好",
              tool_calls: [{ function: { name: "navigate" } }, { function: {} }],
            },
            finish_reason: "tool_calls",
          },
        ],
      }),
    );
    expect(whole).toEqual({
      content: "好",
      toolCalls: [{ id: "call_0", name: "navigate", arguments: "{}" }],
      finishReason: "tool_calls",
      cancelled: false,
    });
    expect(() => parseCompletion("<html>")).toThrow("模型接口返回了无法解析的内容");
    expect(() => parseCompletion('{"error":{"message":"quota"}}')).toThrow("quota");
    expect(() => parseCompletion("{}")).toThrow("模型接口没有返回 choices");
    expect(httpErrorMessage(500, "  ")).toBe("模型接口返回 500");
    expect(httpErrorMessage(401, '{"error":{"message":"bad key"}}')).toBe(
      "模型接口返回 401：bad key",
    );
    expect(httpErrorMessage(502, "x".repeat(1000))).toBe(`模型接口返回 502：${"x".repeat(240)}`);
  });
});

describe("model lists", () => {
  it("keeps 300 distinct names, sorted", () => {
    const items = Array.from({ length: 500 }, (_, i) => ({
      id: `m-${String(i % 400).padStart(3, "0")}`,
    }));
    const names = parseModelList(JSON.stringify({ data: items }));
    expect(names).toHaveLength(300);
    expect(new Set(names).size).toBe(300);
    expect(names[0]).toBe("m-000");
    expect(names[299]).toBe("m-299");
  });

  it("skips numeric ids, blanks and repeats, and reads bare lists and `models`", () => {
    expect(
      parseModelList(
        JSON.stringify({
          data: [{ id: 7, name: "seven" }, { id: "b" }, " a ", { id: "b" }, "", null],
        }),
      ),
    ).toEqual(["a", "b"]);
    expect(parseModelList(JSON.stringify({ models: [{ name: "x".repeat(130) }] }))).toEqual([
      "x".repeat(120),
    ]);
    expect(() => parseModelList("nope")).toThrow("上游返回的不是合法 JSON");
    expect(() => parseModelList('{"data":{}}')).toThrow("上游没有返回模型列表（期望 data 数组）");
  });

  it("answers the empty list and failed statuses with their messages, in both modes", async () => {
    vi.stubGlobal("fetch", async () => new Response('{"data":[]}', { status: 200 }));
    await expect(listModels(config)).rejects.toThrow("接口返回了空模型列表，请手动填写模型名称");
    const bridge = installFakeBridge();
    bridge.on("ai_list_models", () => ({ status: 404, body: '{"message":"no route"}' }));
    await expect(listModels(config)).rejects.toThrow("模型接口返回 404：no route");
    expect(bridge.callsOf("ai_list_models")).toEqual([
      { request: { url: "http://127.0.0.1:9/v1/models", apiKey: "sk-test" } },
    ]);
  });
});

const replies: ScriptedReply[] = [
  { content: "你好，世界 🌏", toolCalls: [{ name: "list_words", arguments: { all: true } }] },
];

describe("a model call", () => {
  it("streams content and tool calls through the browser's fetch", async () => {
    const service = new FakeChatService().script(...replies);
    vi.stubGlobal("fetch", service.fetch);
    const seen: string[] = [];
    const result = await chatCompletion({
      config,
      messages: [],
      onContent: (content) => seen.push(content),
    });
    expect(result.content).toBe("你好，世界 🌏");
    expect(result.toolCalls).toEqual([
      { id: expect.any(String), name: "list_words", arguments: '{"all":true}' },
    ]);
    expect(seen.at(-1)).toBe("你好，世界 🌏");
    expect(service.requests[0]!.url).toBe("http://127.0.0.1:9/v1/chat/completions");
    expect(service.requests[0]!.headers.Authorization).toBe("Bearer sk-test");
  });

  it("streams through the desktop command and its channel", async () => {
    const bridge: FakeBridge = installFakeBridge();
    const service = new FakeChatService().script(...replies).attachTo(bridge);
    const result = await chatCompletion({ config, messages: [] });
    expect(result.content).toBe("你好，世界 🌏");
    expect(result.toolCalls.map((c) => c.name)).toEqual(["list_words"]);
    const [call] = bridge.callsOf("ai_chat_stream");
    expect(call!.request).toMatchObject({
      url: "http://127.0.0.1:9/v1/chat/completions",
      apiKey: "sk-test",
    });
    expect(service.requests).toHaveLength(1);
  });

  it("passes on the back end's error event and reads a whole reply", async () => {
    const bridge = installFakeBridge();
    bridge.on("ai_chat_stream", (args) => {
      const channel = args.onEvent as { onMessage: (m: unknown) => void };
      channel.onMessage({ kind: "error", message: "模型接口返回 401：bad key" });
      channel.onMessage({ kind: "done" });
      return null;
    });
    await expect(chatCompletion({ config, messages: [] })).rejects.toThrow(
      "模型接口返回 401：bad key",
    );
    bridge.on("ai_chat_stream", (args) => {
      const channel = args.onEvent as { onMessage: (m: unknown) => void };
      channel.onMessage({ kind: "meta", status: 200, streaming: false });
      channel.onMessage({ kind: "chunk", text: '{"choices":[{"message":{"content":"整段"}}]}' });
      channel.onMessage({ kind: "done" });
      return null;
    });
    expect((await chatCompletion({ config, messages: [] })).content).toBe("整段");
    bridge.rejectWith("ai_chat_stream", "接口地址格式不正确");
    await expect(
      chatCompletion({ config: { ...config, baseUrl: "/v1" }, messages: [] }),
    ).rejects.toThrow("接口地址格式不正确");
  });

  it("asks the back end to cancel when stopped, and returns what came as cancelled", async () => {
    const bridge = installFakeBridge();
    const controller = new AbortController();
    bridge.on("ai_chat_stream", async (args) => {
      const channel = args.onEvent as { onMessage: (m: unknown) => void };
      channel.onMessage({ kind: "meta", status: 200, streaming: true });
      channel.onMessage({ kind: "chunk", text: 'data: {"choices":[{"delta":{"content":"半"}}]}' });
      controller.abort();
      await Promise.resolve();
      channel.onMessage({ kind: "cancelled" });
      return null;
    });
    bridge.on("ai_chat_cancel", () => null);
    const result = await chatCompletion({ config, messages: [], signal: controller.signal });
    expect(result).toMatchObject({ content: "半", cancelled: true });
    expect(bridge.callsOf("ai_chat_cancel")).toEqual([
      {
        requestId: (bridge.callsOf("ai_chat_stream")[0]!.request as { requestId: string })
          .requestId,
      },
    ]);
  });

  it("says why a browser request could not be sent", async () => {
    vi.stubGlobal("fetch", async () => {
      throw new TypeError("Failed to fetch");
    });
    await expect(chatCompletion({ config, messages: [] })).rejects.toThrow(
      "无法连接模型接口（Failed to fetch）。网页版可能被浏览器跨域策略拦截，桌面版不受此限制。",
    );
    vi.stubGlobal("fetch", async () => new Response('{"error":{"message":"no"}}', { status: 429 }));
    await expect(chatCompletion({ config, messages: [] })).rejects.toThrow("模型接口返回 429：no");
  });
});
