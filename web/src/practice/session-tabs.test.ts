// The session in a browser tab while another tab of the page writes to the same store: no bridge
// is on the window, so the page's gateway is the browser store, and `otherTab` a second store
// over the same database, as a second tab would have.

import { gateway, WebGateway } from "../shared/gateway";
import { webMessages } from "../shared/gateway/webGateway";
import { buildNewWord, type PoolKind, type ReviewResult } from "../shared/records";
import { defaultSettings } from "../settings/settings-model";
import { settingsStore } from "../settings/settings-store";
import { effectPlayer } from "../sound/effect-player";
import { speechService } from "../sound/speech-service";
import { modeView } from "../word-kit/pools";
import { answerStep, practiceStore } from "./session-store";
import type { StudyMode } from "./study-modes";

const T = Date.UTC(2024, 4, 1, 8);
const id = "river";

let otherTab: WebGateway;

const state = () => practiceStore.getState();
const stored = async () => (await gateway.listWords()).find((w) => w.id === id)!;
const results = async () =>
  (await gateway.listReviewLogs()).filter((log) => log.wordId === id).map((log) => log.result);

/** Moves the clock on, so that every answer has a time of its own. */
const tick = () => vi.setSystemTime(Date.now() + 60_000);

/** An answer given in the other tab on the card it shows, read from the store just now. */
async function answerElsewhere(typed: string, kind: PoolKind = "practice") {
  tick();
  const card = await stored();
  await otherTab.recordReview(card, answerStep(card, typed, false, kind, Date.now()).step);
}

async function answerHere(typed: string) {
  tick();
  state().setAnswer(typed);
  return state().submitAnswer();
}

beforeEach(async () => {
  vi.useFakeTimers({ now: T, toFake: ["Date"] });
  otherTab = new WebGateway();
  vi.spyOn(Math, "random").mockReturnValue(0);
  vi.spyOn(speechService, "stop");
  for (const play of ["playCorrect", "playWrong", "playSubmit"] as const) {
    vi.spyOn(effectPlayer, play).mockResolvedValue();
  }
  settingsStore.setState({ settings: { ...defaultSettings } });
  practiceStore.getState().reset();
  await otherTab.insertWord(buildNewWord({ word: id, meanings: ["河流"] }, T - 1000, id));
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("a card shown while the other tab writes the word", () => {
  const times = (count: number, act: () => Promise<unknown>) => async () => {
    for (let i = 0; i < count; i += 1) await act();
  };
  const backupThenAnswer = async () => {
    await answerElsewhere("rivr");
    tick();
    const backup = await otherTab.createBackup("2024-05-01", Date.now(), true);
    await answerElsewhere("river");
    return backup.fileName;
  };
  let backupName = "";

  // mode, before the card is drawn, after it is drawn, what this tab does
  //   -> both tracks' attempts, and the word's log results in order
  it.each<
    [
      string,
      StudyMode,
      () => Promise<unknown>,
      () => Promise<unknown>,
      "answer" | "skip",
      [number, number, ReviewResult[]],
    ]
  >([
    [
      "a wrong answer there, then one here",
      "all",
      async () => {},
      () => answerElsewhere("rivr"),
      "answer",
      [2, 0, ["wrong", "wrong"]],
    ],
    [
      "three answers there, then one here",
      "all",
      async () => {},
      times(3, () => answerElsewhere("river")),
      "answer",
      [4, 0, ["correct", "correct", "correct", "wrong"]],
    ],
    [
      "a dictation answer there, then a practice one here",
      "all",
      async () => {},
      () => answerElsewhere("river", "dictation"),
      "answer",
      [1, 1, ["correct", "wrong"]],
    ],
    [
      "a practice answer there, then a dictation one here",
      "dictation",
      async () => {},
      () => answerElsewhere("river"),
      "answer",
      [1, 1, ["correct", "wrong"]],
    ],
    [
      "five answers, a reset there, then an answer here",
      "all",
      times(5, () => answerElsewhere("river")),
      () => otherTab.resetProgress(Date.now()),
      "answer",
      [1, 0, ["wrong"]],
    ],
    [
      "a restore there of a backup with one answer, then an answer here",
      "all",
      async () => {
        backupName = await backupThenAnswer();
      },
      () => otherTab.restoreBackup(backupName, "2024-05-01", Date.now()),
      "answer",
      [2, 0, ["wrong", "wrong"]],
    ],
    [
      "an answer there, then a skip here",
      "all",
      async () => {},
      () => answerElsewhere("rivr"),
      "skip",
      [1, 0, ["wrong", "skipped"]],
    ],
  ])("%s counts over the stored word", async (_case, mode, first, meanwhile, act, expected) => {
    await first();
    await state().startSession(mode);
    expect(state().currentWord?.id).toBe(id);
    await meanwhile();
    const before = await stored();
    if (act === "answer") expect(await answerHere("rivr")).toBe(true);
    else {
      tick();
      await state().skipQuestion();
    }

    const after = await stored();
    const [attempts, dictationAttempts, logResults] = expected;
    expect([after.attemptCount, after.dictationState.attemptCount, await results()]).toEqual([
      attempts,
      dictationAttempts,
      logResults,
    ]);
    // The attempts add up with the logs of the answers, however the writes interleaved.
    expect(after.attemptCount + after.dictationState.attemptCount).toBe(
      logResults.filter((result) => result !== "skipped").length,
    );
    // This tab's log starts from the state as stored, not from the card it showed.
    const kind: PoolKind = mode === "dictation" ? "dictation" : "practice";
    const own = (await gateway.listReviewLogs()).at(-1)!;
    expect(own).toMatchObject({
      weightBefore: modeView(before, kind).weight,
      intervalBefore: modeView(before, kind).intervalDays,
    });
    expect(modeView(after, kind).weight).toBe(own.weightAfter);
    if (act === "skip") {
      expect(after).toEqual(before);
    } else {
      // The feedback shows what was stored.
      expect(state()).toMatchObject({
        phase: "wrong",
        currentWord: after,
        lastLog: own,
        preReview: { word: before },
        lastApplication: { weightBefore: modeView(before, kind).weight },
      });
    }
  });
});

describe("the typo undo", () => {
  // what the other tab does after this tab's wrong answer (a backup was made before it)
  //   -> the store's reason
  it.each<[string, (backup: string) => Promise<unknown>, string]>([
    ["an answer", () => answerElsewhere("river"), webMessages.answerOvertaken],
    ["a reset", () => otherTab.resetProgress(Date.now()), webMessages.missingLog],
    [
      "a restore",
      (backup) => otherTab.restoreBackup(backup, "2024-05-01", Date.now()),
      webMessages.missingLog,
    ],
  ])("is refused after %s there, and changes nothing", async (_case, meanwhile, reason) => {
    await answerElsewhere("river");
    const backup = await otherTab.createBackup("2024-05-01", Date.now(), true);
    await state().startSession("all");
    expect(await answerHere("rivr")).toBe(true);
    await meanwhile(backup.fileName);
    const word = await stored();
    const logs = await gateway.listReviewLogs();
    const shown = state().currentWord;

    expect(await state().markAsSlip()).toBe(false);
    expect(state()).toMatchObject({
      phase: "wrong",
      error: reason,
      currentWord: shown,
      wrongCount: 1,
      answeredCount: 1,
    });
    expect(await stored()).toEqual(word);
    expect(await gateway.listReviewLogs()).toEqual(logs);
  });

  it("without a change there puts back exactly the word as stored before the answer", async () => {
    await answerElsewhere("river");
    await state().startSession("all");
    const before = await stored();
    expect(await answerHere("rivr")).toBe(true);
    expect(await state().markAsSlip()).toBe(true);
    expect(await stored()).toEqual(before);
    expect(await results()).toEqual(["correct", "skipped"]);
    expect(state()).toMatchObject({ phase: "skipped", currentWord: before, error: null });
  });
});
