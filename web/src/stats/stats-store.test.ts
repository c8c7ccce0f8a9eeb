import { gateway } from "../shared/gateway";
import { buildNewWord, createId, type ReviewLog, type Word } from "../shared/records";
import { defaultSettings } from "../settings/settings-model";
import { settingsStore } from "../settings/settings-store";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../shared/testing/fakeBridge";
import { statsLoadFailed, statsStore } from "./stats-store";

vi.mock("../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../shared/gateway")>();
  return { ...actual, gateway: new actual.DesktopGateway() };
});

const now = new Date(2024, 4, 10, 12).getTime();
const initialState = statsStore.getState();
const state = () => statsStore.getState();

function word(id: string, changes: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: id, meanings: ["义"] }, now - 1000, id), ...changes };
}

function answer(w: Word, result: ReviewLog["result"], reviewedAt: number): Promise<void> {
  return gateway.submitReview(w, {
    id: createId("log_"),
    wordId: w.id,
    result,
    hintUsed: false,
    answerText: "",
    expectedAnswer: w.word,
    weightBefore: 3,
    weightAfter: 3,
    intervalBefore: 0,
    intervalAfter: 0,
    reviewedAt,
  });
}

let bridge: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers({ now, toFake: ["Date"] });
  bridge = installFakeBridge();
  statsStore.setState(initialState, true);
  settingsStore.setState({ settings: { ...defaultSettings, dailyGoal: 12 } });
});

afterEach(() => {
  removeFakeBridge();
  vi.useRealTimers();
});

describe("statsStore.refresh", () => {
  it("reads every word, log and group and computes over the practice pool", async () => {
    await gateway.insertGroup({
      id: "g_off",
      name: "off",
      enabled: false,
      createdAt: 0,
      updatedAt: 0,
    });
    const inPool = word("apple");
    await gateway.insertWord(inPool);
    await gateway.insertWord(word("pear", { groupId: "g_off" }));
    await answer(inPool, "wrong", now - 40 * 86_400_000);
    await answer(inPool, "correct", now - 60_000);
    await answer(inPool, "skipped", now - 30_000);
    bridge.calls.length = 0;

    const pending = state().refresh();
    expect(state()).toMatchObject({ loading: true, error: null });
    await pending;

    // No time bound: the log from 40 days ago counts.
    expect(bridge.callsOf("list_review_logs")).toEqual([{ since: null }]);
    const { statistics, loading, error } = state();
    expect({ loading, error }).toEqual({ loading: false, error: null });
    expect(statistics).toMatchObject({
      totalWords: 2,
      totalReviews: 2,
      accuracy: 50,
      // Both words are due, but the group of "pear" is switched off.
      dueCount: 1,
      today: { attempts: 1, goal: 12 },
      mostWrong: [{ wordId: "apple", word: "apple", wrongCount: 1 }],
    });
  });

  it.each([
    ["the failure's message", "数据库已锁定", "数据库已锁定"],
    ["the fallback text when it has none", "", statsLoadFailed],
  ])("keeps the previous figures on failure and sets %s", async (_, text, shown) => {
    await state().refresh();
    const before = state().statistics;
    expect(before).not.toBeNull();

    bridge.rejectWith("list_words", text);
    await expect(state().refresh()).resolves.toBeUndefined();
    expect(state()).toMatchObject({ loading: false, error: shown });
    expect(state().statistics).toBe(before);

    // The next successful refresh clears the error.
    bridge.on("list_words", () => []);
    await state().refresh();
    expect(state().error).toBeNull();
  });

  it("lets only the latest of two overlapping refreshes set the figures", async () => {
    let releaseFirst: (words: Word[]) => void = () => {};
    bridge.on("list_words", () => new Promise<Word[]>((resolve) => (releaseFirst = resolve)));
    const first = state().refresh();
    bridge.on("list_words", () => [word("apple"), word("pear")]);
    await state().refresh();
    expect(state().statistics?.totalWords).toBe(2);

    releaseFirst([]);
    await first;
    expect(state()).toMatchObject({ loading: false, statistics: { totalWords: 2 } });
  });
});
