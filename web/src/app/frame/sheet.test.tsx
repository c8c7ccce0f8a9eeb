import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fireEvent, render, screen } from "@testing-library/react";
import { act } from "react";
import { buildNewWord, type ReviewLog } from "../../shared/records";
import { buildQuestion } from "../../practice/question";
import { gradeReview } from "../../practice/scheduler";
import { practiceStore, type PracticeSession } from "../../practice/session-store";
import { StudyPage } from "../../practice/study";
import { SettingsPage } from "../../settings-page";
import { defaultSettings } from "../../settings/settings-model";
import { settingsStore } from "../../settings/settings-store";
import { gateway } from "../../shared/gateway";
import { Button, EmptyState, LoadingState, Modal, ToastStack } from "../../shared/kit";
import type { ButtonSize, ButtonVariant } from "../../shared/kit";
import { uiStore } from "../../shared/ui-store";
import { wordBookStore } from "../../wordbook/wordbook-store";
import { computeStatistics, StatsPage, statsStore, TodayPage } from "../../stats";
import { WordsPage } from "../../wordbook/ledger";
import { LearnPage } from "../../learn";
import { VocabPackDialog } from "../../wordbook/VocabPackDialog";
import { renderAt, settle } from "../../shared/testing/render";
import { AssistantPanel } from "../../assistant";
import { chatStore, restartChatStore } from "../../assistant/chat-store";
import { configKey, disclosureKey } from "../../assistant/providers";
import { FakeChatService } from "../../assistant/test-support";

// The sheet is checked against the kit and the pages, so this test stands on the top floor.
const sheetDir = join(__dirname, "../../shared/styles");

// Every sheet file by its path from the sheet's folder, page areas included.
const files: Record<string, string> = Object.fromEntries(
  readdirSync(sheetDir, { recursive: true, encoding: "utf8" })
    .filter((name) => name.endsWith(".css"))
    .map((name) => [`./${name}`, readFileSync(join(sheetDir, name), "utf8")]),
);
const sheet = Object.values(files).join("\n");

/** Every class name that some selector of the sheet names. */
function classesWithRules(css: string): Set<string> {
  const withoutComments = css.replace(/\/\*[\s\S]*?\*\//g, "");
  return new Set(Array.from(withoutComments.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g), (m) => m[1]!));
}

// Modifiers composed from a value that has no look of its own get the block's look.
const plainModifiers = new Set([
  "btn--secondary",
  "btn--md",
  "btn--row",
  "toast--info",
  "feedback--correct",
]);

/** Every class some element of the document carries. */
function classesOnPage(): string[] {
  return Array.from(document.body.querySelectorAll("[class]")).flatMap((element) =>
    Array.from(element.classList),
  );
}

/** The classes among `used` that no rule of the sheet gives a look. */
function unstyled(used: Iterable<string>): string[] {
  const styled = classesWithRules(sheet);
  return [...new Set(used)].filter((name) => !styled.has(name) && !plainModifiers.has(name));
}

describe("the style sheet", () => {
  it("gives a look to every class the kit components put on the page", () => {
    const variants: ButtonVariant[] = ["primary", "secondary", "danger", "ghost", "row"];
    const sizes: ButtonSize[] = ["sm", "md", "lg"];
    act(() => {
      uiStore.getState().pushToast("info");
      uiStore.getState().pushToast("ok", "success");
      uiStore.getState().pushToast("bad", "error");
    });
    render(
      <>
        {variants.flatMap((variant) =>
          sizes.map((size) => (
            <Button key={variant + size} variant={variant} size={size} icon="plus">
              label
            </Button>
          )),
        )}
        <EmptyState title="empty" description="note">
          <Button>act</Button>
        </EmptyState>
        <LoadingState />
        <ToastStack />
        <Modal
          open
          wide
          title="title"
          subtitle="sub"
          onClose={() => {}}
          footer={<Button>ok</Button>}
        >
          body
        </Modal>
      </>,
    );

    const used = new Set(classesOnPage());

    expect(used.size).toBeGreaterThan(20);
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the study page puts on the page, in each of its views", async () => {
    const T = Date.UTC(2024, 4, 1, 8);
    const word = buildNewWord(
      {
        word: "it's on",
        meanings: ["开始了", "轮到了"],
        phonetic: "/ɪts ɒn/",
        exampleSentence: "The game is on.",
        notes: "口语",
        category: "短语",
      },
      T,
      "w_sheet",
    );
    const log = (answerText: string): ReviewLog => ({
      id: "log_sheet",
      wordId: word.id,
      result: "wrong",
      hintUsed: true,
      answerText,
      expectedAnswer: word.word,
      weightBefore: 3,
      weightAfter: 6.6,
      intervalBefore: 0,
      intervalAfter: 0,
      reviewedAt: T,
    });
    // A card with a shown letter, a hidden one, an apostrophe and a blank.
    const question = buildQuestion(word, { now: T, hintsEnabled: true, random: () => 0 });
    const views: Partial<PracticeSession>[] = [
      { mode: "dictation", phase: "wrong", lastApplication: gradeReview(word, "wrong", T) },
      { mode: "all", phase: "correct", lastLog: log(word.word) },
      { phase: "skipped" },
      { mode: "wrong", phase: "completed", error: null, sessionWordIds: [word.id] },
      { sessionWrongWords: [] },
      { error: "题目加载失败" },
    ];

    settingsStore.setState({
      settings: { ...defaultSettings, hintEnabled: false, autoNextQuestion: true },
    });
    practiceStore.getState().reset();
    act(() =>
      practiceStore.setState({
        mode: "all",
        phase: "answering",
        questionNumber: 1,
        currentWord: word,
        currentQuestion: question,
        answer: "it",
        hintUsed: true,
        error: "请先输入答案再提交。",
        lastLog: log("its on"),
        sessionWrongWords: [{ id: word.id, word: word.word }],
      }),
    );
    await act(async () => {
      renderAt(<StudyPage />, "/study");
    });
    // The chooser with empty pools and no voice, then the sheet and each view after it.
    const used = classesOnPage();
    fireEvent.click(screen.getByRole("button", { name: "返回当前练习" }));
    used.push(...classesOnPage());
    for (const view of views) {
      act(() => practiceStore.setState(view));
      used.push(...classesOnPage());
    }
    act(() => practiceStore.getState().reset());
    settingsStore.setState({ settings: defaultSettings });

    for (const name of ["mode-option", "study-layout", "feedback--skipped", "summary-chip"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the settings page and its dialogs put on the page", async () => {
    const T = Date.UTC(2024, 4, 1, 8);
    vi.spyOn(gateway, "listBackups").mockResolvedValue([
      { fileName: "quillpad-backup-2024-05-01.sqlite3", createdAt: T, size: 4096 },
    ]);
    vi.spyOn(gateway, "getBackupDir").mockResolvedValue("/data/backups");
    await act(async () => {
      render(<SettingsPage />);
    });
    const used = classesOnPage();
    fireEvent.click(screen.getByRole("button", { name: "恢复" }));
    used.push(...classesOnPage());
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    fireEvent.change(screen.getByLabelText("选择 JSON 文件"), {
      target: { files: [new File(["[]"], "words.json")] },
    });
    fireEvent.click(screen.getByRole("checkbox", { name: "创建新分组并放入" }));
    used.push(...classesOnPage());
    vi.restoreAllMocks();

    for (const name of ["settings-panel--wide", "ambient-option", "backup-list", "toggle"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the word book page and its dialogs put on the page", async () => {
    const T = Date.UTC(2024, 4, 1, 8);
    await gateway.insertGroup({
      id: "g_s",
      name: "阅读",
      enabled: false,
      createdAt: T,
      updatedAt: T,
    });
    await gateway.insertGroup({
      id: "g_t",
      name: "写作",
      enabled: true,
      createdAt: T,
      updatedAt: T,
    });
    for (const [id, mark, groupId] of [
      ["w_a", "starred", "g_s"],
      ["w_b", "later", "g_t"],
      ["w_c", "mastered", null],
    ] as const) {
      const built = buildNewWord(
        { word: id, meanings: ["一", "二", "三"], phonetic: "/x/", tags: ["t"], groupId },
        T,
        id,
      );
      await gateway.insertWord({ ...built, mark, enabled: id !== "w_c" });
    }
    await act(async () => {
      renderAt(<WordsPage />, "/words");
    });
    const used = classesOnPage();
    const open = async (name: string | RegExp) => {
      await act(async () => fireEvent.click(screen.getByRole("button", { name })));
      used.push(...classesOnPage());
    };
    const close = () => act(() => fireEvent.keyDown(document, { key: "Escape" }));
    await open(/^只看勾选/);
    for (const name of ["筛选", "导入导出", "新增单词"]) await open(name);
    close();
    await open("管理分组 写作 的单词");
    close();
    await open("查看导入格式说明");
    close();
    await open("删除分组 阅读");
    close();
    await act(async () => {
      fireEvent.change(screen.getByLabelText("选择要导入的 JSON 文件"), {
        target: { files: [new File(["[1]"], "w.json")] },
      });
    });
    used.push(...classesOnPage());
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "开始导入" })));
    used.push(...classesOnPage());

    for (const name of ["word-table", "group-chip", "group-word", "import-issues", "code-block"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the card reader and the word-pack dialog put on the page", async () => {
    const T = Date.UTC(2024, 4, 1, 8);
    const fruit = { id: "g_fruit", name: "水果", enabled: false, createdAt: T, updatedAt: T };
    await gateway.insertGroup(fruit);
    await gateway.insertWord({
      ...buildNewWord(
        {
          word: "apple",
          meanings: ["苹果", "苹果树"],
          acceptedAnswers: ["Apple", "apples"],
          phonetic: "ˈæpl",
          exampleSentence: "An apple a day.",
          notes: "复数 apples",
          category: "名词",
          tags: ["n", "水果"],
          groupId: fruit.id,
        },
        T,
        "w_apple",
      ),
      mark: "starred",
      enabled: false,
    });
    await gateway.insertWord(
      buildNewWord({ word: "pear", meanings: ["梨"], groupId: null }, T + 1, "w_pear"),
    );
    settingsStore.setState({ settings: { ...defaultSettings, learnListenOnly: true } });
    const mini = {
      id: "mini",
      name: "迷你词汇",
      shortName: "MINI",
      description: "两个词。",
      file: "mini.json",
      count: 2,
      tags: ["mini", "迷你"],
      difficulty: 2,
    };
    const served: Record<string, unknown> = {
      "/vocab/manifest.json": {
        version: 1,
        generatedAt: "2025-01-01T00:00:00Z",
        source: { name: "ECDICT", url: "https://example.org/ecdict", license: "MIT" },
        packs: [mini],
      },
      "/vocab/mini.json": [
        { word: "kiwi", meanings: ["猕猴桃"] },
        { word: "", meanings: ["空"] },
      ],
    };
    vi.stubGlobal("fetch", async (path: string) => Response.json(served[path]));

    await act(async () => {
      renderAt(
        <>
          <LearnPage />
          <VocabPackDialog open onClose={() => {}} />
        </>,
        "/learn",
      );
    });
    await settle();
    const used = classesOnPage();
    fireEvent.click(screen.getByRole("button", { name: "显示完整词卡" }));
    fireEvent.click(screen.getByRole("button", { name: "水果 学习范围，已选 1 / 1" }));
    await settle();
    used.push(...classesOnPage());
    fireEvent.click(screen.getByRole("button", { name: "导入本包" }));
    used.push(...classesOnPage());
    fireEvent.click(screen.getByRole("button", { name: "确认导入" }));
    await screen.findByRole("button", { name: "撤销本次导入" });
    fireEvent.click(screen.getByRole("button", { name: "撤销本次导入" }));
    used.push(...classesOnPage());
    fireEvent.click(screen.getAllByRole("button", { name: "选择学习范围" })[0]!);
    used.push(...classesOnPage());
    settingsStore.setState({ settings: defaultSettings });
    vi.unstubAllGlobals();

    for (const name of ["reader-page", "scope-undo", "vocab-pack__result", "scope-word"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the Today and statistics pages put on the page", async () => {
    const now = Date.UTC(2024, 4, 1, 8);
    const book = ["apple", "olive"].map((text, i) =>
      buildNewWord({ word: text, meanings: ["义"] }, now - 86_400_000, `w_${i}`),
    );
    const answered = { ...book[0]!, lastReviewedAt: now - 3_600_000 };
    const logs: ReviewLog[] = (["correct", "wrong"] as const).map((result, i) => ({
      id: `log_${i}`,
      wordId: answered.id,
      result,
      hintUsed: false,
      answerText: "",
      expectedAnswer: answered.word,
      weightBefore: 3,
      weightAfter: 3,
      intervalBefore: 0,
      intervalAfter: 0,
      reviewedAt: now - 60_000 * (2 - i),
    }));
    const filled = computeStatistics([answered, book[1]!], logs, now, 20);
    const views = [
      { statistics: filled, loading: false, error: null },
      { statistics: computeStatistics([], [], now, 20), loading: false, error: null },
      { statistics: null, loading: true, error: null },
      { statistics: null, loading: false, error: "统计数据加载失败" },
    ];
    const refresh = async () => {};
    wordBookStore.setState({ words: book, load: async () => {} });

    const used: string[] = [];
    for (const page of [<TodayPage key="today" />, <StatsPage key="stats" />]) {
      act(() => statsStore.setState({ ...views[0]!, refresh }));
      const { unmount } = renderAt(page, "/");
      for (const view of views) {
        act(() => statsStore.setState(view));
        used.push(...classesOnPage());
      }
      unmount();
    }

    for (const name of ["hero__slip", "goal-bar", "retention-chart__area", "wrong-table__bar"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the assistant's panel puts on the page, set-up and chat", async () => {
    localStorage.clear();
    restartChatStore();
    act(() => chatStore.getState().openPanel());
    const setup = render(<AssistantPanel />);
    const used = classesOnPage();
    setup.unmount();

    localStorage.setItem(
      configKey,
      JSON.stringify({ provider: "custom", baseUrl: "http://127.0.0.1:9/v1", model: "fake" }),
    );
    localStorage.setItem(disclosureKey, "1");
    restartChatStore();
    const service = new FakeChatService().script(
      { toolCalls: [{ name: "reset_progress", arguments: {} }] },
      { content: "## 小结\n- **一**\n1) 二\n```\ncode\n```\n> 引用 `c`" },
    );
    vi.stubGlobal("fetch", service.fetch);
    act(() => chatStore.getState().openPanel());
    render(<AssistantPanel />);
    const box = screen.getByRole("textbox", { name: "给 AI 助手发消息" });
    fireEvent.change(box, { target: { value: "重置进度" } });
    fireEvent.keyDown(box, { key: "Enter" });
    await screen.findByRole("alertdialog", { name: "确认执行敏感操作" });
    used.push(...classesOnPage());
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    await screen.findByText("已取消，未执行");
    await screen.findByText("小结");
    used.push(...classesOnPage());
    vi.unstubAllGlobals();
    localStorage.clear();

    for (const name of ["ai-setup", "ai-guard", "ai-msg--user", "ai-md__pre", "ai-action"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("defines every animation and custom property that its rules use", () => {
    const keyframes = new Set(Array.from(sheet.matchAll(/@keyframes\s+([\w-]+)/g), (m) => m[1]!));
    const animated = Array.from(sheet.matchAll(/animation:\s*([\w-]+)/g), (m) => m[1]!);
    const defined = new Set(Array.from(sheet.matchAll(/(--[\w-]+)\s*:/g), (m) => m[1]!));
    const referenced = Array.from(sheet.matchAll(/var\((--[\w-]+)/g), (m) => m[1]!);

    expect(animated.length).toBeGreaterThan(0);
    expect(animated.filter((name) => !keyframes.has(name))).toEqual([]);
    expect(referenced.filter((name) => !defined.has(name))).toEqual([]);
  });

  it("cuts every animation and transition of every area short when reduced motion is asked for", () => {
    const block = files["./reduced-motion.css"] ?? "";
    const universal = /\*,\s*\*::before,\s*\*::after\s*\{([^}]*)\}/.exec(block)?.[1] ?? "";
    const declared = Object.fromEntries(
      Array.from(universal.matchAll(/([\w-]+):\s*([^;]+);/g), (m) => [m[1]!, m[2]!.trim()]),
    );
    // A movement marked important anywhere else would outrank the universal rule.
    const outranking = Object.entries(files)
      .filter(([name]) => name !== "./reduced-motion.css")
      .flatMap(([name, css]) =>
        Array.from(
          css.matchAll(/(animation|transition)[\w-]*\s*:[^;{}]*!important/g),
          (m) => `${name}: ${m[0]}`,
        ),
      );
    const areasWithMovement = Object.entries(files).filter(
      ([name, css]) => name.startsWith("./areas/") && /animation|transition/.test(css),
    );

    expect(block).toMatch(/@media \(prefers-reduced-motion: reduce\)/);
    expect(declared).toMatchObject({
      "animation-duration": "0.001ms !important",
      "animation-delay": "0s !important",
      "animation-iteration-count": "1 !important",
      "transition-duration": "0.001ms !important",
      "transition-delay": "0s !important",
    });
    expect(areasWithMovement.length).toBeGreaterThan(5);
    expect(outranking).toEqual([]);
  });

  it("joins every file of the sheet through its entry", () => {
    const entry = files["./index.css"] ?? "";
    const imported = new Set(Array.from(entry.matchAll(/@import\s+"([^"]+)"/g), (m) => m[1]!));
    const parts = Object.keys(files).filter((name) => name !== "./index.css");

    expect(parts.filter((name) => !imported.has(name))).toEqual([]);
  });
});
