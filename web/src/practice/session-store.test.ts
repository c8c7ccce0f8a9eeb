import type { CommandName } from "../shared/bridge";
import { gateway } from "../shared/gateway";
import { buildNewWord, initialWordState, type Word, type WordGroup } from "../shared/records";
import { defaultSettings } from "../settings/settings-model";
import { settingsStore } from "../settings/settings-store";
import { effectPlayer } from "../sound/effect-player";
import { speechService } from "../sound/speech-service";
import { FakeBridge, installFakeBridge } from "../shared/testing/fakeBridge";
import { storeCommands } from "../shared/testing/storeCommands";
import { modeView } from "../word-kit/pools";
import { wordBookStore } from "../wordbook/wordbook-store";
import { practiceStore, practiceTexts, pushRecent, upsertWrongWord } from "./session-store";
import type { StudyMode } from "./study-modes";

// The gateway is chosen when its module loads: the bridge must be on the window before that.
await vi.hoisted(async () => {
  const { installFakeBridge: install } = await import("../shared/testing/fakeBridge");
  install();
});

const T = Date.UTC(2024, 4, 1, 8);

function word(id: string, changes: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: id, meanings: [`${id} 的意思`] }, T - 1000, id), ...changes };
}

let bridge: FakeBridge;

async function seed(words: Word[], groups: WordGroup[] = []) {
  for (const group of groups) await bridge.store.insertGroup(group);
  for (const entry of words) await bridge.store.insertWord(entry);
}

const stored = async (id: string) => (await bridge.store.listWords()).find((w) => w.id === id)!;
const logs = () => bridge.store.listReviewLogs();
const state = () => practiceStore.getState();
const near = (value: number) => expect.closeTo(value, 9) as number;

async function answer(text: string) {
  state().setAnswer(text);
  return state().submitAnswer();
}

/** Moves the clock on: logs of one time come back in the order of their ids, as on the desktop. */
const later = () => vi.setSystemTime(Date.now() + 60_000);

beforeEach(() => {
  vi.useFakeTimers({ now: T });
  bridge = installFakeBridge(new FakeBridge());
  vi.spyOn(Math, "random").mockReturnValue(0);
  vi.spyOn(speechService, "stop");
  for (const play of ["playCorrect", "playWrong", "playSubmit"] as const) {
    vi.spyOn(effectPlayer, play).mockResolvedValue();
  }
  settingsStore.setState({ settings: { ...defaultSettings } });
  practiceStore.setState({ mode: "all", category: "" });
  practiceStore.getState().reset();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("drawing cards", () => {
  it("starts a session on a card of the pool, with one letter shown when hints are on", async () => {
    await seed([word("apple")]);
    await state().startSession("all");
    expect(state()).toMatchObject({
      phase: "answering",
      questionNumber: 1,
      currentWord: { id: "apple" },
      currentQuestion: { wordId: "apple", revealedIndexes: [0], maskedWord: "a _ _ _ _" },
      recentWordIds: ["apple"],
    });
    expect(speechService.stop).toHaveBeenCalled();
    // With a pool of one word, every card is that word.
    await state().loadNextQuestion();
    expect(state()).toMatchObject({ questionNumber: 2, currentWord: { id: "apple" } });
  });

  it("hides every letter when hints are off", async () => {
    settingsStore.setState({ settings: { ...defaultSettings, hintEnabled: false } });
    await seed([word("pear")]);
    await state().startSession("all");
    expect(state().currentQuestion?.maskedWord).toBe("_ _ _ _");
  });

  const paused: WordGroup = { id: "g_p", name: "暂停", enabled: false, createdAt: T, updatedAt: T };
  // words, mode, category -> the reason no card can be drawn
  it.each<[string, Word[], StudyMode, string, string]>([
    ["no words", [], "all", "", practiceTexts.emptyBook],
    ["no words, dictation", [], "dictation", "", practiceTexts.emptyBook],
    [
      "practice pool empty",
      [word("a", { enabled: false })],
      "all",
      "",
      practiceTexts.emptyPracticePool,
    ],
    [
      "dictation pool empty",
      [word("a", { dictationEnabled: false })],
      "dictation",
      "",
      practiceTexts.emptyDictationPool,
    ],
    ["paused group", [word("a", { groupId: "g_p" })], "due", "", practiceTexts.emptyPracticePool],
    ["nothing due", [word("a", { nextReviewAt: T + 1 })], "due", "", practiceTexts.nothingDue],
    ["no such category", [word("a")], "category", "动物", practiceTexts.emptyCategory],
    ["no wrong words", [word("a")], "wrong", "", practiceTexts.noWrongWords],
  ])("%s: completes with its reason", async (_case, words, mode, category, reason) => {
    await seed(words, [paused]);
    await state().startSession(mode, category);
    expect(state()).toMatchObject({
      phase: "completed",
      currentWord: null,
      currentQuestion: null,
      emptyReason: reason,
      error: null,
    });
  });

  it("ends a failed fetch in the completed phase with the back end's text", async () => {
    bridge.rejectWith("list_groups", "数据库操作失败：磁盘已满");
    await state().startSession("all");
    expect(state()).toMatchObject({ phase: "completed", error: "数据库操作失败：磁盘已满" });
  });

  it("drops a card fetched for a session that was reset meanwhile", async () => {
    await seed([word("apple")]);
    const loading = state().startSession("all");
    state().reset();
    await loading;
    expect(state()).toMatchObject({ phase: "idle", currentWord: null, questionNumber: 0 });
  });

  it("keeps the mode and category on reset and clears everything else", async () => {
    await seed([word("apple", { category: "水果" })]);
    await state().startSession("category", "水果");
    await answer("pear");
    state().reset();
    const { mode, category, phase, sessionWrongWords, answeredCount, recentWordIds } = state();
    expect({ mode, category, phase, sessionWrongWords, answeredCount, recentWordIds }).toEqual({
      mode: "category",
      category: "水果",
      phase: "idle",
      sessionWrongWords: [],
      answeredCount: 0,
      recentWordIds: [],
    });
  });
});

describe("answers", () => {
  beforeEach(async () => {
    await seed([word("apple", { notes: "n." })]);
    await state().startSession("all");
  });

  it("refuses a blank answer without sending anything", async () => {
    expect(await answer("   ")).toBe(false);
    expect(state()).toMatchObject({ phase: "answering", error: practiceTexts.blankAnswer });
    expect(bridge.callsOf("submit_review")).toHaveLength(0);
  });

  it("grades a correct answer, records it once and counts it", async () => {
    expect(await answer("  Apple ")).toBe(true);
    expect(bridge.callsOf("submit_review")).toHaveLength(1);
    expect(await logs()).toEqual([
      expect.objectContaining({
        wordId: "apple",
        result: "correct",
        hintUsed: false,
        answerText: "Apple",
        expectedAnswer: "apple",
        weightBefore: 3,
        weightAfter: near(1.95),
        intervalBefore: 0,
        intervalAfter: 1,
        reviewedAt: T,
      }),
    ]);
    expect(await stored("apple")).toMatchObject({
      weight: near(1.95),
      repetitions: 1,
      updatedAt: T,
    });
    expect(state()).toMatchObject({
      phase: "correct",
      answer: "Apple",
      currentWord: { weight: near(1.95) },
      answeredCount: 1,
      correctCount: 1,
      wrongCount: 0,
      streak: 1,
      sessionWrongWords: [],
      preReview: { word: { weight: 3 }, answeredCount: 0 },
    });
    expect(effectPlayer.playCorrect).toHaveBeenCalledTimes(1);
    expect(await state().submitAnswer()).toBe(false);
  });

  it("grades an answer after an extra letter as hinted", async () => {
    expect(state().requestExtraHint()).toBe(true);
    expect(effectPlayer.playSubmit).toHaveBeenCalledTimes(1);
    expect(state().currentQuestion?.revealedIndexes).toEqual([0, 1]);
    expect(state().hintUsed).toBe(true);
    // "apple" allows two letters in all; the one shown at the start counts.
    expect(state().requestExtraHint()).toBe(false);
    await answer("apple");
    expect((await logs())[0]).toMatchObject({ result: "correct_with_hint", hintUsed: true });
    expect(state()).toMatchObject({ phase: "correct", correctCount: 1, streak: 1 });
  });

  it("asks for no extra letter while hints are switched off", async () => {
    settingsStore.setState({ settings: { ...defaultSettings, hintEnabled: false } });
    const card = state().currentQuestion;
    expect(state().requestExtraHint()).toBe(false);
    expect(state().currentQuestion).toBe(card);
    expect(state().hintUsed).toBe(false);
  });

  it("leaves the card as it was when the answer cannot be saved", async () => {
    bridge.rejectWith("submit_review", "记录不存在或已被删除");
    expect(await answer("apple")).toBe(false);
    expect(state()).toMatchObject({
      phase: "answering",
      answer: "apple",
      answeredCount: 0,
      streak: 0,
      currentWord: { weight: 3 },
      error: "记录不存在或已被删除",
    });
    expect(effectPlayer.playCorrect).not.toHaveBeenCalled();
  });

  it("withdraws a mistyped wrong answer as a skip and restores word and counters", async () => {
    await answer("apple");
    await state().loadNextQuestion();
    const before = await stored("apple");
    later();
    expect(await answer("aple")).toBe(true);
    expect(state()).toMatchObject({
      phase: "wrong",
      answeredCount: 2,
      wrongCount: 1,
      streak: 0,
      sessionWrongWords: [{ id: "apple", word: "apple" }],
    });
    expect(effectPlayer.playWrong).toHaveBeenCalledTimes(1);

    expect(await state().markAsSlip()).toBe(true);
    expect(await stored("apple")).toEqual(before);
    const history = await logs();
    expect(history.map((log) => log.result)).toEqual(["correct", "skipped"]);
    expect(history[1]).toMatchObject({
      answerText: "",
      expectedAnswer: "apple",
      weightBefore: before.weight,
      weightAfter: before.weight,
      intervalBefore: 1,
      intervalAfter: 1,
    });
    expect(state()).toMatchObject({
      phase: "skipped",
      currentWord: before,
      answer: "aple",
      lastLog: history[1],
      lastEvaluation: null,
      answeredCount: 1,
      correctCount: 1,
      wrongCount: 0,
      streak: 1,
      sessionWrongWords: [],
      error: null,
    });
    expect(await state().markAsSlip()).toBe(false);
  });

  it("keeps the wrong answer when the undo fails", async () => {
    await answer("aple");
    bridge.rejectWith("undo_review", "复习记录不存在或已被撤销");
    expect(await state().markAsSlip()).toBe(false);
    expect(state()).toMatchObject({
      phase: "wrong",
      wrongCount: 1,
      error: "复习记录不存在或已被撤销",
    });
  });

  it("records a give-up as wrong with an empty answer that cannot be withdrawn", async () => {
    expect(await state().giveUp()).toBe(true);
    expect((await logs())[0]).toMatchObject({ result: "wrong", answerText: "", hintUsed: false });
    expect(state()).toMatchObject({ phase: "wrong", answer: "", wrongCount: 1, answeredCount: 1 });
    expect(await state().markAsSlip()).toBe(false);
    state().retry();
    expect(state()).toMatchObject({ phase: "answering", lastLog: null, error: null });
  });

  it("counts a retried answer as a further answer graded from the stored wrong state", async () => {
    await answer("aple");
    state().retry();
    expect(state()).toMatchObject({ phase: "answering", answer: "", answeredCount: 1 });
    expect(state().currentQuestion?.wordId).toBe("apple");
    later();
    await answer("apple");
    expect((await logs()).map((log) => log.result)).toEqual(["wrong", "correct"]);
    expect(await stored("apple")).toMatchObject({
      repetitions: 1,
      intervalDays: 1,
      consecutiveCorrect: 1,
      weight: near(4.29),
    });
    expect(state()).toMatchObject({
      answeredCount: 2,
      correctCount: 1,
      wrongCount: 1,
      streak: 1,
      questionNumber: 1,
      sessionWrongWords: [{ id: "apple", word: "apple" }],
    });
  });

  it("removes the word from the wrong list on an undo after a retry, keeping the first answer", async () => {
    await answer("aple");
    state().retry();
    later();
    await answer("appel");
    expect(await state().markAsSlip()).toBe(true);
    expect((await logs()).map((log) => log.result)).toEqual(["wrong", "skipped"]);
    expect(state()).toMatchObject({ answeredCount: 1, wrongCount: 1, sessionWrongWords: [] });
  });
});

describe("the next card's early read", () => {
  const reads = () => bridge.callsOf("list_words").length;

  it("draws the next card from the read begun when the answer was stored, at the click's time", async () => {
    // "pear" falls due only after the answer: the card is drawn with the clock of the click.
    await seed([word("apple"), word("pear", { nextReviewAt: T + 60_000 })]);
    await state().startSession("due");
    expect(state().currentWord?.id).toBe("apple");
    expect(await answer("apple")).toBe(true);
    expect(reads()).toBe(2);
    vi.setSystemTime(T + 120_000);
    await state().loadNextQuestion();
    expect(reads()).toBe(2);
    expect(state()).toMatchObject({ phase: "answering", currentWord: { id: "pear" } });
    expect(state().currentWord).toEqual(await stored("pear"));
  });

  it("carries the word as stored by the answer, as a fresh read would", async () => {
    await seed([word("apple")]);
    await state().startSession("all");
    expect(await answer("wrong")).toBe(true);
    await state().loadNextQuestion();
    expect(reads()).toBe(2);
    expect(state().currentWord).toEqual(await stored("apple"));
    expect(state().currentWord).toMatchObject({ wrongCount: 1, attemptCount: 1 });
  });

  // a write through the gateway after the answer -> the next card reads again and shows it
  it.each<[string, () => Promise<unknown>]>([
    ["a word-book write", () => gateway.setWordsEnabled(["apple", "pear"], false)],
    ["a settings write", () => gateway.setSetting("theme", "paper", T)],
    [
      "a failed write",
      () =>
        gateway.updateWord(word("missing")).then(
          () => Promise.reject(new Error("the write should have failed")),
          () => undefined,
        ),
    ],
    ["a write still under way", async () => void gateway.setWordsEnabled(["apple", "pear"], false)],
  ])("%s makes the next card read again", async (_case, write) => {
    await seed([word("apple"), word("pear"), word("plum")]);
    await state().startSession("all");
    expect(await answer("zzz")).toBe(true);
    await write();
    await bridge.store.setWordsEnabled(["apple", "pear"], false);
    await state().loadNextQuestion();
    expect(reads()).toBe(3);
    expect(state().currentWord?.id).toBe("plum");
  });

  it("is dropped by a new session", async () => {
    await seed([word("apple")]);
    await state().startSession("all");
    expect(await answer("apple")).toBe(true);
    await state().startSession("all");
    expect(reads()).toBe(3);
  });
});

describe("skips", () => {
  it("rewrites the word unchanged with a skipped log and draws the next card", async () => {
    await seed([word("apple"), word("pear")]);
    await state().startSession("all");
    const first = state().currentWord!;
    await state().skipQuestion();
    expect(bridge.callsOf("submit_review")).toEqual([
      {
        word: first,
        log: expect.objectContaining({
          wordId: first.id,
          result: "skipped",
          weightBefore: 3,
          weightAfter: 3,
        }) as unknown,
      },
    ]);
    expect(state()).toMatchObject({ phase: "answering", questionNumber: 2, answeredCount: 0 });
    expect(state().currentWord?.id).not.toBe(first.id);
  });

  it("after an answer records the answered values again", async () => {
    await seed([word("apple")]);
    await state().startSession("all");
    await answer("apple");
    await state().skipQuestion();
    const skip = bridge.callsOf("submit_review")[1]!;
    expect(skip.word).toMatchObject({ weight: near(1.95) });
    expect(skip.log).toMatchObject({
      result: "skipped",
      weightBefore: near(1.95),
      weightAfter: near(1.95),
      intervalAfter: 1,
    });
    expect(state()).toMatchObject({ answeredCount: 1, correctCount: 1 });
  });

  it("stays on the card when the skip cannot be saved", async () => {
    await seed([word("apple")]);
    await state().startSession("all");
    bridge.rejectWith("submit_review", "单词不存在或已被删除");
    await state().skipQuestion();
    expect(state()).toMatchObject({
      phase: "answering",
      questionNumber: 1,
      error: "单词不存在或已被删除",
    });
  });
});

describe("a save that ends after the session changed", () => {
  type HeldCommand = "submit_review" | "undo_review";

  /** Holds every later call of `command` until `release`; `reached` resolves at the first. */
  function hold(command: HeldCommand) {
    let release = () => {};
    let arrive = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const reached = new Promise<void>((resolve) => (arrive = resolve));
    const answer = storeCommands(bridge.store)[command];
    bridge.on(command, async (args) => {
      arrive();
      await gate;
      return answer(args);
    });
    return { reached, release };
  }

  const sessionChanges: Array<[string, () => Promise<void> | void]> = [
    ["a new session", () => state().startSession("all")],
    ["a reset", () => state().reset()],
  ];
  // Each save, the command it waits on, and the result of the log it leaves stored.
  const saves: Array<[string, HeldCommand, () => Promise<unknown>, string]> = [
    ["an answer", "submit_review", () => answer("apple"), "correct"],
    ["a skip", "submit_review", () => state().skipQuestion(), "skipped"],
    [
      "a typo undo",
      "undo_review",
      () => answer("aple").then(() => state().markAsSlip()),
      "skipped",
    ],
  ];
  const cases = saves.flatMap(([save, command, act, result]) =>
    sessionChanges.map(([change, run]) => [save, change, command, act, result, run] as const),
  );

  it.each(cases)(
    "%s is stored but shows nothing after %s",
    async (_, __, command, act, result, change) => {
      await seed([word("apple"), word("pear")]);
      await state().startSession("all");
      const held = hold(command);
      const saving = act();
      await held.reached;
      await change();
      const fresh = state();
      vi.mocked(effectPlayer.playCorrect).mockClear();

      held.release();
      await saving;
      expect(state()).toEqual(fresh);
      expect(effectPlayer.playCorrect).not.toHaveBeenCalled();
      expect((await logs()).at(-1)?.result).toBe(result);
    },
  );

  it("a failed answer save shows no error in the session started meanwhile", async () => {
    await seed([word("apple")]);
    await state().startSession("all");
    let refuse = () => {};
    bridge.on(
      "submit_review",
      () => new Promise((_, reject) => (refuse = () => reject("磁盘已满"))),
    );
    const saving = answer("apple");
    await state().startSession("all");
    const fresh = state();
    refuse();
    expect(await saving).toBe(false);
    expect(state()).toEqual(fresh);
  });
});

describe("wrong-words sessions", () => {
  it("fixes the list at the first draw and asks each listed word once, skips included", async () => {
    await seed([
      word("a", { wrongCount: 1 }),
      word("b", { wrongCount: 2 }),
      word("c"),
      word("d", { wrongCount: 1, enabled: false }),
    ]);
    await state().startSession("wrong");
    expect(state()).toMatchObject({ sessionWordIds: ["a", "b"], sessionInitialized: true });
    const asked = [state().currentWord!.id];
    await answer("nope");
    await state().loadNextQuestion();
    asked.push(state().currentWord!.id);
    // "c" fails now, but the list stays as it was fixed.
    await bridge.store.updateWord({ ...(await stored("c")), wrongCount: 3 });
    await state().skipQuestion();
    expect(asked.sort()).toEqual(["a", "b"]);
    expect(state()).toMatchObject({
      phase: "completed",
      emptyReason: null,
      error: null,
      seenWordIds: expect.arrayContaining(["a", "b"]) as unknown,
    });
    expect(state().sessionWrongWords).toHaveLength(1);
  });

  it("asks exactly the listed words still in the practice pool, whatever their counts", async () => {
    await seed([word("a"), word("b", { wrongCount: 4 }), word("c", { enabled: false })]);
    await state().startSession("wrong", "", ["a", "c"]);
    expect(state().currentWord?.id).toBe("a");
    await state().skipQuestion();
    expect(state()).toMatchObject({ phase: "completed", emptyReason: null });
  });
});

describe("dictation", () => {
  const listen = () =>
    word("river", {
      weight: 1.2,
      repetitions: 3,
      dictationState: { ...initialWordState(T), weight: 5 },
    });

  it("changes only the dictation state and the change time", async () => {
    const original = listen();
    await seed([original]);
    await state().startSession("dictation");
    await answer("rivr");
    const after = await stored("river");
    expect({ ...after, dictationState: original.dictationState, updatedAt: 0 }).toEqual({
      ...original,
      updatedAt: 0,
    });
    expect(after.dictationState).toMatchObject({ weight: 8, wrongCount: 1, lastResult: "wrong" });
    expect(after.updatedAt).toBe(T);
    expect((await logs())[0]).toMatchObject({ weightBefore: 5, weightAfter: 8 });
    expect(modeView(state().currentWord!, "dictation").weight).toBe(8);
  });

  it("restores the old dictation state on a typo undo", async () => {
    const original = listen();
    await seed([original]);
    await state().startSession("dictation");
    await answer("rivr");
    await state().markAsSlip();
    expect(await stored("river")).toEqual(original);
    expect(state().lastLog).toMatchObject({ result: "skipped", weightBefore: 5, weightAfter: 5 });
  });
});

describe("failures without a message", () => {
  // what fails, the command that rejects -> the text shown and the phase it stays in
  it.each<[string, CommandName, () => Promise<unknown>, string, string]>([
    ["an answer", "submit_review", () => answer("apple"), "答案保存失败，请重试。", "answering"],
    ["a give-up", "submit_review", () => state().giveUp(), "答案保存失败，请重试。", "answering"],
    ["a skip", "submit_review", () => state().skipQuestion(), "跳过失败，请重试。", "answering"],
    ["a typo undo", "undo_review", () => state().markAsSlip(), "撤销失败，请重试。", "wrong"],
    ["a card load", "list_words", () => state().loadNextQuestion(), "题目加载失败", "completed"],
  ])("%s shows its own text", async (_what, command, act, text, phase) => {
    await seed([word("apple")]);
    await state().startSession("all");
    if (command === "undo_review") await answer("aple");
    bridge.rejectWith(command, "");
    await act();
    expect(state()).toMatchObject({ phase, error: text });
  });
});

describe("the word book's copy", () => {
  it("takes the learning state of an answer and of its undo, keeping an edit made while the card showed", async () => {
    await seed([word("apple")]);
    await wordBookStore.getState().load();
    await state().startSession("all");
    await wordBookStore.getState().update("apple", { notes: "n. 苹果" });
    await answer("aple");
    const copy = () => wordBookStore.getState().words[0];
    expect(copy()).toEqual(await stored("apple"));
    expect(copy()).toMatchObject({ notes: "n. 苹果", attemptCount: 1, wrongCount: 1 });
    await state().markAsSlip();
    expect(copy()).toEqual(await stored("apple"));
    expect(copy()).toMatchObject({ notes: "n. 苹果", attemptCount: 0 });
  });
});

describe("list rules", () => {
  it("keeps the last three distinct picks and replaces wrong words in place", () => {
    expect(pushRecent(["a", "b", "c"], "d")).toEqual(["b", "c", "d"]);
    expect(pushRecent(["a", "b", "c"], "a")).toEqual(["b", "c", "a"]);
    expect(
      upsertWrongWord(
        [
          { id: "1", word: "one" },
          { id: "2", word: "two" },
        ],
        { id: "1", word: "uno" },
      ),
    ).toEqual([
      { id: "1", word: "uno" },
      { id: "2", word: "two" },
    ]);
    expect(upsertWrongWord([], { id: "3", word: "three" })).toEqual([{ id: "3", word: "three" }]);
  });
});
