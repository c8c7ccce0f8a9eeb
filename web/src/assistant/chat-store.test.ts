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
import { FakeChatService } from "./test-support";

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
