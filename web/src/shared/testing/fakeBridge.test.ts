import type { FakeChannel } from "./fakeBridge";
import { FakeBridge } from "./fakeBridge";

describe("FakeBridge", () => {
  it("rejects an unknown command with the shell's text", async () => {
    await expect(new FakeBridge().invoke("List_words", {})).rejects.toBe(
      "Command List_words not found",
    );
  });

  it("passes arguments as JSON and hands channels back to the handler", async () => {
    const bridge = new FakeBridge();
    const received: unknown[] = [];
    const channel = new bridge.Channel((message) => received.push(message));
    bridge.on("ai_chat_stream", (args) => {
      (args.onEvent as FakeChannel).onMessage({ index: 0, delta: "你好" });
      return undefined;
    });
    await expect(
      bridge.invoke("ai_chat_stream", { request: { id: "r", skip: undefined }, onEvent: channel }),
    ).resolves.toBeNull();
    expect(received).toEqual([{ index: 0, delta: "你好" }]);
    expect(bridge.callsOf("ai_chat_stream")).toEqual([
      { request: { id: "r" }, onEvent: { __fakeChannel: 1 } },
    ]);
  });

  it("answers storage commands like the native side: texts for failures, no issues", async () => {
    const bridge = new FakeBridge();
    await expect(bridge.invoke("update_group", { group: { id: "g", name: "n" } })).rejects.toBe(
      "分组不存在或已被删除",
    );
    await expect(
      bridge.invoke("import_words", { words: [], replaceState: false }),
    ).resolves.toEqual({ inserted: 0, updated: 0, skipped: 0 });
  });
});
