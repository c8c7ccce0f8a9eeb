import { act, fireEvent, render, screen } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { AssistantPanel } from "./AssistantPanel";
import { chatStore, restartChatStore } from "./chat-store";
import { renderMiniMarkdown } from "./markdown";
import { configKey, disclosureKey } from "./providers";
import { FakeChatService } from "./test-support";

const html = (text: string) => renderToStaticMarkup(<>{renderMiniMarkdown(text)}</>);

describe("the mini-Markdown", () => {
  it.each([
    [
      "```ts\nconst a = 1;\n```",
      '<div class="ai-md"><pre class="ai-md__pre">const a = 1;</pre></div>',
    ],
    [
      "1) one\n2、 two\n- three",
      '<div class="ai-md"><ol class="ai-md__list"><li>one</li><li>two</li></ol><ul class="ai-md__list"><li>three</li></ul></div>',
    ],
    ["##### five", '<div class="ai-md"><p>##### five</p></div>'],
    [
      "## **粗** `c`",
      '<div class="ai-md"><p class="ai-md__head ai-md__head--2"><strong>粗</strong> <code>c</code></p></div>',
    ],
    ["**a*b**", '<div class="ai-md"><p>**a*b**</p></div>'],
    ["> 引用", '<div class="ai-md"><p class="ai-md__quote">引用</p></div>'],
    [
      '<img src=x onerror="alert(1)">',
      '<div class="ai-md"><p>&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</p></div>',
    ],
  ])("renders %j", (text, expected) => {
    expect(html(text)).toBe(expected);
  });
});

describe("the panel", () => {
  beforeEach(() => {
    localStorage.clear();
  });
  afterEach(() => vi.unstubAllGlobals());

  it("holds the start button until the notice is accepted, and keeps keys by provider", () => {
    restartChatStore();
    act(() => chatStore.getState().openPanel());
    render(<AssistantPanel />);
    const start = screen.getByRole("button", { name: "保存并开始" });
    expect(start).toBeDisabled();
    fireEvent.change(screen.getByPlaceholderText("sk-…"), { target: { value: "sk-1" } });
    fireEvent.click(screen.getByRole("button", { name: "Ollama 本地" }));
    expect(chatStore.getState().config).toMatchObject({ provider: "ollama", apiKey: "sk-1" });
    fireEvent.click(screen.getByRole("button", { name: "OpenAI" }));
    expect(chatStore.getState().config).toMatchObject({ provider: "openai", apiKey: "" });
    fireEvent.click(
      screen.getByRole("checkbox", { name: "我已了解，以上数据会发送给我配置的模型服务商" }),
    );
    expect(start).toBeEnabled();
    expect(
      screen.getByText("保存在浏览器本地存储；请勿在公用电脑上保存密钥。"),
    ).toBeInTheDocument();
  });

  it("asks before a deletion and shows the declined chip", async () => {
    localStorage.setItem(
      configKey,
      JSON.stringify({ provider: "custom", baseUrl: "http://127.0.0.1:9/v1", model: "fake" }),
    );
    localStorage.setItem(disclosureKey, "1");
    restartChatStore();
    const service = new FakeChatService().script(
      { toolCalls: [{ name: "reset_progress", arguments: {} }] },
      { content: "好的，**已取消**。" },
    );
    vi.stubGlobal("fetch", service.fetch);
    act(() => chatStore.getState().openPanel());
    render(<AssistantPanel />);
    fireEvent.change(screen.getByRole("textbox", { name: "给 AI 助手发消息" }), {
      target: { value: "重置进度" },
    });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "给 AI 助手发消息" }), { key: "Enter" });
    const guard = await screen.findByRole("alertdialog", { name: "确认执行敏感操作" });
    expect(guard).toHaveTextContent("需要确认 · 重置学习进度");
    expect(guard).toHaveTextContent(
      "将重置全部 0 个词条的学习进度并清空复习日志；词条、分组与设置保留。",
    );
    expect(screen.getByRole("textbox", { name: "给 AI 助手发消息" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(await screen.findByText("已取消，未执行")).toBeInTheDocument();
    expect(await screen.findByText("已取消")).toBeInTheDocument();
    expect(document.querySelector(".ai-action--cancelled")).not.toBeNull();
  });
});
