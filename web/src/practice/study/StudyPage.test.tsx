import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router-dom";
import { uiStore } from "../../shared/ui-store";
import { buildNewWord, initialWordState, type Word } from "../../shared/records";
import { wordBookStore } from "../../wordbook/wordbook-store";
import { defaultSettings, type AppSettings } from "../../settings/settings-model";
import { settingsStore } from "../../settings/settings-store";
import { effectPlayer } from "../../sound/effect-player";
import { speechService } from "../../sound/speech-service";
import { FakeBridge, installFakeBridge } from "../../shared/testing/fakeBridge";
import { practiceStore } from "../session-store";
import { StudyPage } from "./StudyPage";

// The gateway and the speech service look at the window when their modules load: the bridge,
// with one English system voice, must be there before.
await vi.hoisted(async () => {
  const { installFakeBridge: install } = await import("../../shared/testing/fakeBridge");
  install().on("tts_list_voices", () => [{ id: "v1", name: "Voice", lang: "en-US" }]);
});

const T = Date.UTC(2024, 4, 1, 8);

function word(id: string, changes: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: id, meanings: [`${id}义`, "其二"] }, T - 1000, id), ...changes };
}

let bridge: FakeBridge;
let router: ReturnType<typeof createMemoryRouter>;
let finishFeedback: () => void;
let finishSpeech: () => void;

async function settle() {
  await act(async () => {
    for (let i = 0; i < 40; i++) await Promise.resolve();
  });
}

async function openStudy(path = "/study", words: Word[] = [word("apple")]) {
  for (const entry of words) await bridge.store.insertWord(entry);
  router = createMemoryRouter(
    [
      { path: "/study", element: <StudyPage /> },
      { path: "*", element: <p>别处</p> },
    ],
    { initialEntries: [path], future: { v7_relativeSplatPath: true } },
  );
  render(<RouterProvider router={router} future={{ v7_startTransition: true }} />);
  await settle();
}

async function goTo(path: string) {
  await act(() => router.navigate(path));
  await settle();
}

function useSettings(changes: Partial<AppSettings>) {
  settingsStore.setState({ settings: { ...defaultSettings, ...changes } });
}

const input = () => screen.getByRole("textbox", { name: "英文答案输入框" });
const session = () => practiceStore.getState();
const recorded = () =>
  bridge.callsOf("submit_review").map((call) => call.log as Word & { result: string });

async function type(text: string) {
  fireEvent.change(input(), { target: { value: text } });
  await settle();
}

async function press(key: string, target: Element = document.body, init: KeyboardEventInit = {}) {
  fireEvent.keyDown(target, { key, ...init });
  await settle();
}

beforeAll(async () => {
  await speechService.initialize();
});

beforeEach(() => {
  vi.useFakeTimers({ now: T });
  bridge = installFakeBridge(new FakeBridge());
  vi.spyOn(Math, "random").mockReturnValue(0);
  for (const play of [
    "playKey",
    "playBackspace",
    "playSubmit",
    "playCorrect",
    "playWrong",
  ] as const) {
    vi.spyOn(effectPlayer, play).mockResolvedValue();
  }
  vi.spyOn(effectPlayer, "setEnabled");
  vi.spyOn(effectPlayer, "waitForFeedback").mockImplementation(
    () => new Promise<void>((resolve) => (finishFeedback = resolve)),
  );
  vi.spyOn(speechService, "speak").mockImplementation(
    () => new Promise<void>((resolve) => (finishSpeech = resolve)),
  );
  vi.spyOn(speechService, "stop");
  useSettings({});
  uiStore.setState({ toasts: [], studyRequest: null });
  wordBookStore.setState({ words: [], groups: [] });
  practiceStore.setState({ mode: "all", category: "" });
  practiceStore.getState().reset();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("starting sessions", () => {
  it("starts the session an address names once while the page stays open", async () => {
    await openStudy("/study?mode=due");
    expect(screen.getByText("汉译英 · 复习临期")).toBeInTheDocument();
    expect(screen.getByText("第 1 题")).toBeInTheDocument();
    await type("nope");
    await press("Enter", input());
    await goTo("/study?mode=due");
    expect(session()).toMatchObject({ phase: "wrong", answeredCount: 1 });
    // Leaving and opening the address again starts anew; the wrong word is due ten minutes on.
    await goTo("/");
    vi.setSystemTime(T + 600_000);
    await goTo("/study?mode=due");
    expect(session()).toMatchObject({ mode: "due", phase: "answering", answeredCount: 0 });
  });

  it("starts a category session under the category's name", async () => {
    await openStudy("/study?category=水果", [word("apple", { category: "水果" })]);
    expect(screen.getByText("汉译英 · 水果")).toBeInTheDocument();
    expect(session()).toMatchObject({ mode: "category", category: "水果" });
  });

  it("shows the chooser for an address that names no session, and returns to it", async () => {
    await openStudy("/study?mode=dictation");
    expect(screen.getByRole("heading", { name: "今天怎么练？" })).toBeInTheDocument();
    expect(document.querySelector(".page")).toHaveClass("page-enter");
    expect(session().phase).toBe("idle");
    expect(screen.getByText(/当前练习池 1 个词（1 个到期），听写池 1 个词。/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "进入无尽模式" }));
    await settle();
    expect(router.state.location.search).toBe("");
    expect(session()).toMatchObject({ mode: "all", phase: "answering" });
    expect(document.querySelector(".page")).toHaveClass("page-enter");
    fireEvent.click(screen.getByRole("button", { name: "更换模式" }));
    fireEvent.click(screen.getByRole("button", { name: "返回当前练习" }));
    expect(input()).toBeInTheDocument();
  });

  it("starts the session the assistant asks for and clears the request", async () => {
    await openStudy("/study");
    act(() => uiStore.getState().requestStudy("wrong"));
    await settle();
    expect(uiStore.getState().studyRequest).toBeNull();
    expect(screen.getByRole("heading", { name: "没有错题可重练" })).toBeInTheDocument();
    expect(
      screen.getByText("当前没有可重练的错题。等练习中出现答错的单词，这里会自动收集。"),
    ).toBeInTheDocument();
  });

  // words, address -> end block title and text
  it.each([
    [[], "/study?mode=due", "没有到期单词", "词库还是空的。请先添加单词，或到设置中恢复初始词库。"],
    [
      [word("apple", { enabled: false })],
      "/study?category=水果",
      "本组练习完成",
      "所有单词都已取消勾选。请到词库勾选要练习的单词，或启用所在分组。",
    ],
  ])("shows why no card can be drawn", async (words, path, title, text) => {
    await openStudy(path, words);
    expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("ends a due session once nothing is due, with its count and accuracy", async () => {
    await openStudy("/study?mode=due");
    await type("apple");
    await press("Enter", input());
    await press("Enter");
    expect(screen.getByRole("heading", { name: "到期复习完成" })).toBeInTheDocument();
    expect(screen.getByText("本次清掉 1 题，正确率 100%。")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "进入无尽模式" }));
    await settle();
    expect(router.state.location.search).toBe("");
    expect(session()).toMatchObject({ mode: "all", phase: "answering", answeredCount: 0 });
  });

  it("offers a reload when the cards cannot be read", async () => {
    bridge.rejectWith("list_groups", "数据库操作失败");
    await openStudy("/study?mode=due");
    expect(screen.getByRole("heading", { name: "题目加载失败" })).toBeInTheDocument();
    bridge.on("list_groups", () => []);
    fireEvent.click(screen.getByRole("button", { name: "重新加载" }));
    await settle();
    expect(input()).toBeEnabled();
  });
});

describe("answering", () => {
  it("plays a key, a backspace and a key for typing, deleting and replacing", async () => {
    await openStudy("/study?mode=due");
    await type("a");
    await type("");
    await type("q");
    await type("z");
    expect(vi.mocked(effectPlayer.playKey)).toHaveBeenCalledTimes(3);
    expect(vi.mocked(effectPlayer.playBackspace)).toHaveBeenCalledTimes(1);
    expect(session().answer).toBe("z");
  });

  it("leaves an Enter that belongs to an input method to it", async () => {
    await openStudy("/study?mode=due");
    await type("apple");
    await press("Enter", input(), { keyCode: 229 });
    await press("Enter", input(), { isComposing: true });
    expect(effectPlayer.playSubmit).not.toHaveBeenCalled();
    expect(bridge.callsOf("submit_review")).toHaveLength(0);
    await press("Enter", input());
    expect(recorded().map((log) => log.result)).toEqual(["correct"]);
  });

  it("refuses a blank answer on Enter with the submit sound and records nothing", async () => {
    await openStudy("/study?mode=due");
    await type("   ");
    await press("Enter", input());
    expect(effectPlayer.playSubmit).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("alert")).toHaveTextContent("请先输入答案再提交。");
    expect(bridge.callsOf("submit_review")).toHaveLength(0);
  });

  it("grades and records a correct answer once, however often Enter is pressed", async () => {
    await openStudy("/study?mode=due");
    await type("Apple");
    fireEvent.keyDown(input(), { key: "Enter" });
    fireEvent.keyDown(input(), { key: "Enter" });
    await settle();
    expect(recorded().map((log) => log.result)).toEqual(["correct"]);
    expect(screen.getByText("CORRECT")).toBeInTheDocument();
    expect(screen.getByText("敲对了，记忆又深了一分。")).toBeInTheDocument();
    expect(screen.getByText("连续答对 1 次。")).toBeInTheDocument();
    expect(input()).toHaveValue("Apple");
    expect(input()).toBeDisabled();
  });

  it("marks an answer after an extra letter as hinted; H in the input only types", async () => {
    await openStudy("/study?mode=due");
    await press("h", input());
    expect(session().hintUsed).toBe(false);
    await press("H");
    expect(session().hintUsed).toBe(true);
    expect(screen.getByRole("img", { name: "字母提示：a p _ _ _" })).toBeInTheDocument();
    expect(screen.getByText("2 / 2 个字母")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "提示已满" })).toBeDisabled();
    await type("apple");
    await press("Enter", input());
    expect(recorded()[0]).toMatchObject({ result: "correct_with_hint", hintUsed: true });
    expect(screen.getByText("敲对了，但提示帮了忙。")).toBeInTheDocument();
  });

  it("withdraws a mistyped answer with 手滑打错了 and restores the session figures", async () => {
    await openStudy("/study?mode=due", [word("apple"), word("pear")]);
    const asked = session().currentWord!.word;
    await type(`${asked}x`);
    await press("Enter", input());
    expect(screen.getByText("INCORRECT")).toBeInTheDocument();
    expect(session()).toMatchObject({ answeredCount: 1, wrongCount: 1 });
    fireEvent.click(screen.getByRole("button", { name: "手滑打错了" }));
    await settle();
    expect(screen.getByText("SKIPPED")).toBeInTheDocument();
    expect(screen.getByText("已按「手滑」跳过，本题不计入成绩。")).toBeInTheDocument();
    expect(screen.getByText("权重 3.00 · 已答题 0 次")).toBeInTheDocument();
    expect(session()).toMatchObject({ answeredCount: 0, wrongCount: 0 });
    expect(bridge.callsOf("undo_review")).toHaveLength(1);
    expect((await bridge.store.listReviewLogs()).map((log) => log.result)).toEqual(["skipped"]);
  });

  it("records 我不会 as wrong and offers a retry but no typo undo", async () => {
    await openStudy("/study?mode=due");
    fireEvent.click(screen.getByRole("button", { name: "我不会" }));
    await settle();
    expect(screen.getByText("NOT YET")).toBeInTheDocument();
    expect(screen.getByText("（我不会）")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "手滑打错了" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "再试一次" }));
    await act(() => vi.advanceTimersByTimeAsync(20));
    expect(input()).toBeEnabled();
    expect(input()).toHaveFocus();
    await type("apple");
    await press("Enter", input());
    expect(recorded().map((log) => log.result)).toEqual(["wrong", "correct"]);
    expect(session()).toMatchObject({ answeredCount: 2, correctCount: 1, wrongCount: 1 });
  });
});

describe("Escape and the other keys", () => {
  it("skips on Escape while answering and moves on without a skip after an answer", async () => {
    await openStudy("/study", [word("apple"), word("pear")]);
    fireEvent.click(screen.getByRole("button", { name: "进入无尽模式" }));
    await settle();
    await press("Escape", input());
    expect(recorded().map((log) => log.result)).toEqual(["skipped"]);
    expect(session().questionNumber).toBe(2);
    await type("nope");
    await press("Enter", input());
    await press("Escape");
    expect(recorded().map((log) => log.result)).toEqual(["skipped", "wrong"]);
    expect(session()).toMatchObject({ phase: "answering", questionNumber: 3 });
  });

  // what is being recorded, how it was started -> what is recorded in the end, the phase after it
  it.each<[string, () => Promise<void>, string[], string]>([
    [
      "an answer",
      async () => {
        await type("apple");
        await press("Enter", input());
        expect(screen.getByRole("button", { name: "正在落墨…" })).toBeDisabled();
      },
      ["correct"],
      "correct",
    ],
    ["a skip", () => press("Escape", input()), ["skipped"], "answering"],
  ])("ignores skips while %s is being recorded", async (_what, start, results, phase) => {
    await openStudy("/study?mode=due");
    let release = () => {};
    const store = bridge.store;
    bridge.on("submit_review", async (args) => {
      await new Promise<void>((resolve) => (release = resolve));
      return store.submitReview(args.word as Word, args.log as never);
    });
    await start();
    await press("Escape", input());
    fireEvent.click(screen.getByRole("button", { name: "跳过" }));
    release();
    await settle();
    expect(recorded().map((log) => log.result)).toEqual(results);
    expect(session().phase).toBe(phase);
    if (phase === "correct") {
      expect((await bridge.store.listWords())[0]).toMatchObject({ repetitions: 1 });
    }
  });

  it("leaves keys pressed inside a dialog alone", async () => {
    await openStudy("/study?mode=due");
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    const field = document.createElement("input");
    dialog.append(field);
    document.body.append(dialog);
    await press("Escape", field);
    expect(bridge.callsOf("submit_review")).toHaveLength(0);
    expect(session().phase).toBe("answering");
    dialog.remove();
  });
});

describe("speech and automatic advance", () => {
  it("waits for the correct sound, the spoken word and then 1350 ms", async () => {
    useSettings({ autoNextQuestion: true });
    await openStudy("/study?mode=due", [word("apple"), word("pear", { nextReviewAt: T })]);
    await type(session().currentWord!.word);
    await press("Enter", input());
    expect(screen.getByText("即将自动进入下一题…")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(speechService.speak).not.toHaveBeenCalled();
    finishFeedback();
    await settle();
    expect(speechService.speak).toHaveBeenCalledWith(session().currentWord!.word);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(session().phase).toBe("correct");
    finishSpeech();
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(1349));
    expect(session().phase).toBe("correct");
    await act(() => vi.advanceTimersByTimeAsync(1));
    await settle();
    expect(session()).toMatchObject({ phase: "answering", questionNumber: 2 });
  });

  it("advances 1350 ms after the result without pronunciation, and never after a wrong one", async () => {
    useSettings({ autoNextQuestion: true, autoPronounceEnabled: false });
    await openStudy("/study?mode=due", [word("apple"), word("pear")]);
    await type("nope");
    await press("Enter", input());
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(session().phase).toBe("wrong");
    fireEvent.click(screen.getByRole("button", { name: "再试一次" }));
    await type(session().currentWord!.word);
    await press("Enter", input());
    await act(() => vi.advanceTimersByTimeAsync(1349));
    expect(session().phase).toBe("correct");
    await act(() => vi.advanceTimersByTimeAsync(1));
    await settle();
    expect(session().phase).toBe("answering");
    expect(speechService.speak).not.toHaveBeenCalled();
  });

  it("speaks a dictation card 180 ms after it shows and changes only the dictation state", async () => {
    const listen = word("river", { dictationState: { ...initialWordState(T), weight: 5 } });
    await openStudy("/study", [listen]);
    fireEvent.click(screen.getByRole("button", { name: "进入听写模式" }));
    await settle();
    expect(screen.getByText("共 5 个字母 · 读音已自动播放")).toBeInTheDocument();
    expect(screen.queryByText("river义")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(179));
    expect(speechService.speak).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(speechService.speak).toHaveBeenCalledWith("river");
    await type("river");
    await press("Enter", input());
    const stored = (await bridge.store.listWords())[0]!;
    expect({ ...stored, dictationState: null, updatedAt: 0 }).toEqual({
      ...listen,
      dictationState: null,
      updatedAt: 0,
    });
    expect(stored.dictationState).toMatchObject({ repetitions: 1, attemptCount: 1 });
  });

  it("without speech disables dictation and ignores S and Ctrl+Space", async () => {
    useSettings({ pronunciationEnabled: false });
    await openStudy("/study");
    expect(screen.getByRole("button", { name: "需要可用英文语音" })).toBeDisabled();
    expect(
      screen.getByText("听写模式需要系统英文语音，并开启设置中的「单词朗读」。"),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "进入无尽模式" }));
    await settle();
    await press("s");
    await press(" ", input(), { ctrlKey: true });
    expect(speechService.speak).not.toHaveBeenCalled();
  });

  it("replays the word on S outside the input and on Ctrl+Space inside it", async () => {
    await openStudy("/study?mode=due");
    await press("s");
    await press(" ", input(), { ctrlKey: true });
    expect(speechService.speak).toHaveBeenCalledTimes(2);
  });
});

describe("the wrong-words report", () => {
  it("lists the words still answered wrong and practises only those", async () => {
    await openStudy("/study?mode=wrong", [
      word("apple", { wrongCount: 1 }),
      word("pear", { wrongCount: 2 }),
    ]);
    const first = session().currentWord!.word;
    await type("nope");
    await press("Enter", input());
    await press("Enter");
    await type(session().currentWord!.word);
    await press("Enter", input());
    await press("Enter");
    expect(screen.getByRole("heading", { name: "错题重练完成" })).toBeInTheDocument();
    expect(screen.getByText("本组共 2 个词，已作答 2 题，正确率 50%。")).toBeInTheDocument();
    const report = screen.getByText("本次仍答错的词 · 1").parentElement!;
    expect(within(report).getByText(first)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "只练本次错题 · 1" }));
    await settle();
    expect(session()).toMatchObject({ mode: "wrong", sessionWordIds: [first], phase: "answering" });
  });
});

describe("the sound switch", () => {
  it("saves the switch, then silences the effects; a failed save shows a notice", async () => {
    await openStudy("/study?mode=due");
    fireEvent.click(screen.getByRole("button", { name: "音效 ON" }));
    await settle();
    expect(effectPlayer.setEnabled).toHaveBeenCalledWith(false);
    expect(screen.getByRole("button", { name: "音效 OFF" })).toBeInTheDocument();
    bridge.rejectWith("set_setting", "数据库操作失败");
    fireEvent.click(screen.getByRole("button", { name: "音效 OFF" }));
    await settle();
    expect(uiStore.getState().toasts).toEqual([
      expect.objectContaining({ tone: "error", message: "音效设置保存失败" }),
    ]);
    expect(effectPlayer.setEnabled).toHaveBeenCalledTimes(1);
    expect(settingsStore.getState().settings.soundEnabled).toBe(false);
  });
});
