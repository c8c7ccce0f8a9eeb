import { gateway } from "../shared/gateway";
import { buildNewWord } from "../shared/records";
import { wordBookStore } from "../wordbook/wordbook-store";
import { installFakeBridge, removeFakeBridge } from "../shared/testing/fakeBridge";
import {
  chatStore,
  ensureKeyReady,
  historyForRequest,
  loadChatHistory,
  restartChatStore,
  type ChatEntry,
} from "./chat-store";
import { chatKey, configKey, disclosureKey } from "./providers";
import {
  chatReply,
  errorReply,
  FakeChatService,
  HeldService,
  modelsReply,
  type HeldRequest,
} from "./test-support";

const store = () => chatStore.getState();
const baseConfig = {
  provider: "custom",
  baseUrl: "http://127.0.0.1:9/v1",
  apiKey: "",
  model: "fake",
  temperature: 0.3,
  confirmDestructive: true,
};

let service: FakeChatService;

function startPage({ accepted = true, config = baseConfig as object } = {}) {
  localStorage.setItem(configKey, JSON.stringify(config));
  if (accepted) localStorage.setItem(disclosureKey, "1");
  restartChatStore();
}

async function seedWords(...spellings: string[]) {
  for (const [i, text] of spellings.entries()) {
    await gateway.insertWord(buildNewWord({ word: text, meanings: [`${text} 义`] }, 100, `w_${i}`));
  }
}

/** Resolves once the store's state satisfies `test`. */
function stateWhere(test: (state: ReturnType<typeof store>) => boolean) {
  return vi.waitFor(() => {
    if (!test(store())) throw new Error("not yet");
  });
}

beforeEach(() => {
  localStorage.clear();
  wordBookStore.setState({ words: [], groups: [] });
  service = new FakeChatService();
  vi.stubGlobal("fetch", service.fetch);
});

afterEach(() => {
  removeFakeBridge();
  vi.unstubAllGlobals();
});

describe("a turn", () => {
  it("ends after four model calls even when the model keeps asking for tools", async () => {
    startPage();
    const listAll = { toolCalls: [{ name: "list_words", arguments: { all: true } }] };
    service.script(listAll, listAll, listAll, listAll, listAll);
    await store().send("  查一下  ");
    expect(service.requests).toHaveLength(4);
    const first = service.requests[0]!.body;
    expect(first.messages[0]!.role).toBe("system");
    expect(first.messages[0]!.content).toContain("## 当前应用状态（每次请求实时生成）\n{");
    expect(first.messages.at(-1)).toEqual({ role: "user", content: "查一下" });
    expect(first.tools).toHaveLength(27);
    const last = service.requests[3]!.body.messages;
    expect(last.filter((m) => m.role === "tool")).toHaveLength(3);
    expect(store()).toMatchObject({ streaming: false, status: "", guard: null });
    // Read-only calls leave no chip, so the empty answer gets the fixed text.
    expect(store().messages.at(-1)).toMatchObject({
      role: "assistant",
      content: "模型没有返回内容，请稍后重试。",
      actions: [],
    });
    expect(JSON.parse(localStorage.getItem(chatKey)!)).toHaveLength(2);
  });

  it("starts one turn for two quick sends, and none for blanks", async () => {
    startPage();
    await Promise.all([store().send("一"), store().send("二"), store().send("   ")]);
    expect(service.requests).toHaveLength(1);
    expect(store().messages.map((m) => m.content)).toEqual(["一", "好的。"]);
  });

  it("refuses until the data-sharing notice is accepted", async () => {
    startPage({ accepted: false });
    chatStore.setState({ setupView: false });
    await store().send("你好");
    expect(service.requests).toHaveLength(0);
    expect(store()).toMatchObject({
      setupView: true,
      error: "请先阅读并确认使用说明",
      messages: [],
      streaming: false,
    });
    store().ackDisclosure();
    await store().send("你好");
    expect(service.requests).toHaveLength(1);
  });
});

describe("the confirmation guard", () => {
  const deleteApple = { toolCalls: [{ name: "delete_words", arguments: { search: "apple" } }] };

  it("shows the impact, and a decline answers cancelled and deletes nothing", async () => {
    startPage();
    await seedWords("apple", "banana");
    service.script(deleteApple, { content: "已取消。" });
    const turn = store().send("删掉 apple");
    await stateWhere((s) => s.guard !== null);
    expect(store().guard).toMatchObject({
      tool: "delete_words",
      label: "删除单词",
      detail: "搜索「apple」",
      impact: "将永久删除 1 个单词：apple（含复习记录，不可撤销）",
    });
    expect(store().status).toBe("等待确认：删除单词");
    store().resolveGuard(false);
    await turn;
    expect(service.lastToolResults()).toEqual([
      { ok: false, cancelled: true, error: "用户取消了该操作，未执行" },
    ]);
    expect(store().messages.at(-1)).toMatchObject({
      content: "已取消。",
      actions: [{ tool: "delete_words", status: "cancelled", label: "删除单词" }],
    });
    expect((await gateway.listWords()).map((w) => w.word)).toEqual(["apple", "banana"]);
  });

  it("runs the call once accepted, with a chip", async () => {
    startPage();
    await seedWords("apple", "banana");
    service.script(deleteApple, { content: "删好了。" });
    const turn = store().send("删掉 apple");
    await stateWhere((s) => s.guard !== null);
    store().resolveGuard(true);
    await turn;
    expect(service.lastToolResults()).toEqual([
      { ok: true, deleted: 1, words: ["apple"], truncated: false },
    ]);
    expect(store().messages.at(-1)!.actions).toMatchObject([{ status: "ok" }]);
    expect((await gateway.listWords()).map((w) => w.word)).toEqual(["banana"]);
  });

  it("is skipped with confirmation off; stopping while it shows ends the turn", async () => {
    startPage({ config: { ...baseConfig, confirmDestructive: false } });
    await seedWords("apple");
    service.script(deleteApple);
    await store().send("删掉 apple");
    expect(await gateway.listWords()).toEqual([]);

    chatStore.setState({ config: { ...store().config, confirmDestructive: true } });
    await seedWords("apple");
    service.script(deleteApple);
    const turn = store().send("再删");
    await stateWhere((s) => s.guard !== null);
    store().stop();
    await turn;
    expect(store()).toMatchObject({ guard: null, streaming: false, status: "已停止生成" });
    expect(await gateway.listWords()).toHaveLength(1);
  });

  it("leaves a cleared chat alone when the old turn ends", async () => {
    startPage();
    await seedWords("apple");
    service.script(deleteApple);
    const turn = store().send("删掉 apple");
    await stateWhere((s) => s.guard !== null);
    store().clearChat();
    await turn;
    expect(store()).toMatchObject({ messages: [], streaming: false, guard: null });
    expect(JSON.parse(localStorage.getItem(chatKey)!)).toEqual([]);
    expect(await gateway.listWords()).toHaveLength(1);
  });
});

describe("history", () => {
  const entry = (i: number, content: string): ChatEntry => ({
    id: `e${i}`,
    role: i % 2 === 0 ? "user" : "assistant",
    content,
    actions: [],
    createdAt: i,
  });

  it("keeps the last 40 valid entries, cut to 6000 characters", () => {
    const stored = Array.from({ length: 50 }, (_, i) => entry(i, `m${i}`));
    stored.push({ ...entry(50, "x"), content: 5 } as unknown as ChatEntry);
    stored.push(entry(52, "a" + "😀".repeat(3001)));
    localStorage.setItem(chatKey, JSON.stringify(stored));
    const loaded = loadChatHistory();
    expect(loaded).toHaveLength(40);
    expect(loaded[0]!.id).toBe("e11");
    // 6000 code units would end inside a pair: the cut keeps whole characters.
    const last = loaded.at(-1)!.content;
    expect(last.length).toBe(5999);
    expect(last === "a" + "😀".repeat(2999)).toBe(true);
  });

  it("resends the last 14 non-blank entries, and stores a long message cut", async () => {
    const history = Array.from({ length: 20 }, (_, i) => entry(i, i === 19 ? "  " : `m${i}`));
    const resent = historyForRequest(history);
    expect(resent).toHaveLength(14);
    expect(resent[0]).toEqual({ role: "assistant", content: "m5" });

    startPage();
    const long = "长".repeat(10_000);
    await store().send(long);
    expect(service.requests[0]!.body.messages.at(-1)!.content).toHaveLength(10_000);
    expect(JSON.parse(localStorage.getItem(chatKey)!)[0].content).toHaveLength(6000);
    await store().send("再来");
    const again = service.requests[1]!.body.messages;
    expect(again[1]).toEqual({ role: "user", content: "长".repeat(6000) });
  });
});

describe("the key on the desktop", () => {
  it("moves a stored key into the key store and out of local storage", async () => {
    const bridge = installFakeBridge();
    let kept: string | null = null;
    bridge.on("ai_key_load", () => kept);
    bridge.on("ai_key_save", (args) => {
      kept = args.key as string;
      return null;
    });
    startPage({ config: { ...baseConfig, apiKey: " sk-old " } });
    await ensureKeyReady();
    expect(kept).toBe("sk-old");
    expect(JSON.parse(localStorage.getItem(configKey)!).apiKey).toBe("");
    expect(store()).toMatchObject({ secureKeys: true, secretReady: true });
  });

  it("saves the form as it stands when it was edited while the key was saved", async () => {
    const bridge = installFakeBridge();
    const kept: string[] = [];
    let unlock = () => {};
    bridge.on("ai_key_load", () => null);
    bridge.on("ai_key_save", (args) => {
      kept.push(args.key as string);
      // The first save waits as for a keyring being unlocked.
      return kept.length > 1 ? null : new Promise<null>((done) => (unlock = () => done(null)));
    });
    startPage({ config: { ...baseConfig, model: "first-model" } });
    await ensureKeyReady();
    store().updateConfig({ apiKey: "sk-1" });
    const saving = store().hideSetup();
    await vi.waitFor(() => expect(kept).toEqual(["sk-1"]));
    store().updateConfig({ model: "second-model", apiKey: "sk-2" });
    unlock();
    await saving;
    expect(kept).toEqual(["sk-1", "sk-2"]);
    const stored = JSON.parse(localStorage.getItem(configKey)!);
    expect(stored).toMatchObject({ model: "second-model", apiKey: "" });
    expect(store()).toMatchObject({ setupView: false, error: null });
  });

  it("keeps the key in memory only when the keyring cannot be used", async () => {
    const bridge = installFakeBridge();
    bridge.rejectWith("ai_key_load", "无法读取系统密钥环：no keyring (0x00000001)");
    startPage();
    await ensureKeyReady();
    expect(store()).toMatchObject({ secureKeys: false, keyInMemory: true, secretReady: true });
    store().updateConfig({ apiKey: "sk-memory" });
    await store().hideSetup();
    expect(store().config.apiKey).toBe("sk-memory");
    expect(localStorage.getItem(configKey)).not.toContain("sk-memory");
    new FakeChatService().attachTo(bridge);
    await store().send("你好");
    expect(bridge.callsOf("ai_chat_stream")[0]).toMatchObject({ request: { apiKey: "sk-memory" } });
  });
});

describe("the set-up view's late answers", () => {
  let held: HeldService;

  beforeEach(() => {
    held = new HeldService();
    vi.stubGlobal("fetch", held.fetch);
    startPage({ config: { ...baseConfig, model: "slow-model" } });
  });

  /** The request the service got as its `n`-th (from 1), once it has arrived. */
  async function request(n: number): Promise<HeldRequest> {
    await vi.waitFor(() => {
      if (held.pending.length < n) throw new Error("not yet");
    });
    return held.pending[n - 1]!;
  }

  const success = (reply: string) =>
    expect.stringMatching(new RegExp(`^连接成功 · \\d+ ms · 模型回复「${reply}」$`));

  it("shows a test that answers at once, and a list that answers at once", async () => {
    const test = store().testConnection();
    (await request(1)).answer(chatReply("收到"));
    await test;
    expect(store().connection).toEqual({ status: "ok", message: success("收到") });

    const fetching = store().fetchModels();
    const list = await request(2);
    expect(list.url).toBe("http://127.0.0.1:9/v1/models");
    list.answer(modelsReply("b-model", "a-model"));
    await fetching;
    expect(store().modelList).toEqual({
      status: "ok",
      models: ["a-model", "b-model"],
      message: "已获取 2 个模型，点击即可填入",
    });
  });

  it("keeps a newer test's failure when the older test then succeeds", async () => {
    const first = store().testConnection();
    await request(1);
    store().updateConfig({ model: "missing-model" });
    expect(store().connection.status).toBe("idle");
    const second = store().testConnection();
    const refused = await request(2);
    expect(refused.body?.model).toBe("missing-model");
    refused.answer(errorReply(404, "The model `missing-model` does not exist"));
    await second;
    const failed = {
      status: "error",
      message: "模型接口返回 404：The model `missing-model` does not exist",
    };
    expect(store().connection).toEqual(failed);
    held.pending[0]!.answer(chatReply("LATE"));
    await first;
    expect(store().connection).toEqual(failed);
  });

  it("keeps a newer test's success when the older test then fails", async () => {
    const first = store().testConnection();
    await request(1);
    store().updateConfig({ baseUrl: "http://127.0.0.1:9/v2" });
    const second = store().testConnection();
    (await request(2)).answer(chatReply("收到"));
    await second;
    held.pending[0]!.answer(errorReply(500, "overloaded"));
    await first;
    expect(store().connection).toEqual({ status: "ok", message: success("收到") });
  });

  it("shows only the newest of two tests, whichever answers first", async () => {
    const first = store().testConnection();
    await request(1);
    const second = store().testConnection();
    await request(2);
    held.pending[0]!.answer(chatReply("旧的"));
    await first;
    expect(store().connection).toEqual({ status: "testing", message: "正在连接模型…" });
    held.pending[1]!.answer(chatReply("新的"));
    await second;
    expect(store().connection).toEqual({ status: "ok", message: success("新的") });
  });

  // Whatever resets the connection's status makes a test still under way stale.
  it.each([
    ["an edit of the model", () => store().updateConfig({ model: "other-model" })],
    ["an edit of the temperature", () => store().updateConfig({ temperature: 0.9 })],
    ["a reset of the form", () => store().resetConfig()],
    ["the set-up view shown again", () => store().showSetup()],
  ])("drops a test's answer after %s", async (_, change) => {
    const test = store().testConnection();
    await request(1);
    change();
    held.pending[0]!.answer(chatReply("LATE"));
    await test;
    expect(store().connection).toEqual({ status: "idle", message: "" });
  });

  it.each([
    ["address", { baseUrl: "http://127.0.0.1:9/v2" }, "http://127.0.0.1:9/v2/models"],
    ["key", { apiKey: "sk-new" }, "http://127.0.0.1:9/v1/models"],
  ])("drops the list of the old %s and fetches for the new one", async (_, patch, url) => {
    const first = store().fetchModels();
    await request(1);
    store().updateConfig(patch);
    expect(store().modelList).toEqual({ status: "idle", models: [], message: "" });
    // The old fetch still runs, but the press is not ignored: its list no longer counts.
    const second = store().fetchModels();
    const fresh = await request(2);
    expect(fresh.url).toBe(url);
    held.pending[0]!.answer(modelsReply("old-model"));
    await first;
    expect(store().modelList.status).toBe("loading");
    fresh.answer(modelsReply("new-model"));
    await second;
    expect(store().modelList).toMatchObject({ status: "ok", models: ["new-model"] });
  });

  it("drops a list's late failure after a reset, and keeps a list across a model edit", async () => {
    const first = store().fetchModels();
    await request(1);
    store().resetConfig();
    held.pending[0]!.answer(errorReply(401, "bad key"));
    await first;
    expect(store().modelList).toEqual({ status: "idle", models: [], message: "" });

    const second = store().fetchModels();
    await request(2);
    store().updateConfig({ model: "picked-by-hand" });
    held.pending[1]!.answer(modelsReply("listed"));
    await second;
    expect(store().modelList).toMatchObject({ status: "ok", models: ["listed"] });
  });
});
