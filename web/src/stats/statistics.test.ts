import { dayMs, type Word } from "../shared/records";
import { poolWords } from "../word-kit/pools";
import {
  answerStreak,
  buildDueForecast,
  buildLastSevenDays,
  buildRetentionCurve,
  computeStatistics,
  countStudyStreak,
  goalPercent,
  mostWrongWords,
  percent,
} from "./statistics";
import { word as bookWord, log } from "./test-support";

// Noon of Friday 10 May 2024, local time.
const now = new Date(2024, 4, 10, 12).getTime();
const midnight = new Date(2024, 4, 10).getTime();
const hour = 3_600_000;

/** A fresh word made 30 days before `now`, with the given changes. */
const word = (id: string, text: string, changes: Partial<Word> = {}): Word =>
  bookWord(id, text, now - 30 * dayMs, changes);

/** A time on the local day `offset` days from today, at `h` o'clock. */
const onDay = (offset: number, h = 12) => new Date(2024, 4, 10 + offset, h).getTime();

describe("percent and goalPercent", () => {
  it.each([
    [0, 0, 0],
    [3, 0, 0],
    [1, 3, 33],
    [2, 3, 67],
    [7, 20, 35],
    // Exact halves round up, also where dividing first lands just below the half
    [1, 8, 13],
    [1, 200, 1],
    [23, 40, 58],
    [69, 120, 58],
    [29, 200, 15],
    [57, 200, 29],
    [115, 200, 58],
  ])("percent(%d, %d) is %d", (part, total, expected) => {
    expect(percent(part, total)).toBe(expected);
  });

  it("fills the goal up to 100 and treats a goal below 1 as 1", () => {
    expect(goalPercent(7, 20)).toBe(35);
    expect(goalPercent(25, 20)).toBe(100);
    expect(goalPercent(1, 0)).toBe(100);
    expect(goalPercent(0, 20)).toBe(0);
    expect(goalPercent(23, 40)).toBe(58);
  });
});

describe("statistics without answers", () => {
  it.each([
    ["no logs", []],
    ["only skipped logs", [log("skipped", now - hour), log("skipped", onDay(-1))]],
  ])("%s: every answer figure is zero and the week still has seven days", (_, logs) => {
    const stats = computeStatistics([word("w_a", "apple")], logs, now, 20);
    expect(stats).toMatchObject({
      totalWords: 1,
      totalReviews: 0,
      totalCorrect: 0,
      accuracy: 0,
      studyStreakDays: 0,
      mostWrong: [],
      today: { attempts: 0, correct: 0, wrong: 0, accuracy: 0, streak: 0, distinctWords: 0 },
    });
    expect(stats.last7Days.map((day) => day.attempts)).toEqual([0, 0, 0, 0, 0, 0, 0]);
  });
});

describe("days", () => {
  it("counts a log at exactly local midnight for the new day, and one just before for the old", () => {
    const logs = [log("correct", midnight), log("wrong", midnight - 1)];
    const stats = computeStatistics([word("w_a", "apple")], logs, now, 20);
    expect(stats.today).toMatchObject({ attempts: 1, correct: 1, wrong: 0 });
    const [yesterday, today] = stats.last7Days.slice(-2);
    expect(today).toMatchObject({ dayKey: "2024-05-10", attempts: 1, correct: 1, wrong: 0 });
    expect(yesterday).toMatchObject({ dayKey: "2024-05-09", attempts: 1, correct: 0, wrong: 1 });
  });

  it("lists the last seven days oldest first, labelled month/day, counting hinted answers correct", () => {
    const logs = [
      log("correct_with_hint", onDay(-6, 0)),
      log("wrong", onDay(-6, 23)),
      log("skipped", onDay(-3)),
      log("correct", onDay(-7, 23)), // eight days ago: outside the week
      log("correct", onDay(1, 1)), // tomorrow: outside too
    ];
    const days = buildLastSevenDays(logs, now);
    expect(days.map((day) => day.label)).toEqual([
      "5/4",
      "5/5",
      "5/6",
      "5/7",
      "5/8",
      "5/9",
      "5/10",
    ]);
    expect(days[0]).toEqual({
      dayKey: "2024-05-04",
      label: "5/4",
      attempts: 2,
      correct: 1,
      wrong: 1,
    });
    expect(days.slice(1).every((day) => day.attempts === 0)).toBe(true);
  });

  it.each([
    ["answers yesterday and none today keep the streak", [-1, -2, -2, -3], 3],
    ["answers today extend it", [0, -1, -2], 3],
    ["none yesterday and none today give 0", [-2, -3, -4], 0],
    ["a gap ends it", [0, -1, -3, -4], 2],
    ["a single answer today", [0], 1],
  ])("study streak: %s", (_, offsets, expected) => {
    const logs = offsets.map((offset) => log("correct", onDay(offset, 9)));
    expect(countStudyStreak(logs, now)).toBe(expected);
  });

  it("leaves skipped days out of the study streak", () => {
    const logs = [log("correct", onDay(-2)), log("skipped", onDay(-1)), log("wrong", onDay(0))];
    expect(countStudyStreak(logs, now)).toBe(1);
    expect(countStudyStreak([...logs, log("wrong", onDay(-1))], now)).toBe(3);
  });
});

describe("answer streak", () => {
  it("counts correct answers since the last wrong one, across days, skips aside", () => {
    expect(answerStreak([log("wrong", now - 2 * hour), log("correct", now - hour)])).toBe(1);
    const spread = [
      log("wrong", onDay(-3, 8)),
      ...[-2, -2, -2, -1, -1, -1, 0, 0, 0, 0].map((offset, i) =>
        log(i % 2 ? "correct" : "correct_with_hint", onDay(offset, 9 + i)),
      ),
      log("skipped", onDay(0, 23)),
    ];
    expect(answerStreak(spread)).toBe(10);
    expect(answerStreak([...spread, log("wrong", onDay(0, 22))])).toBe(0);
  });

  it("orders by time, not by the list, and keeps the list's order for equal times", () => {
    expect(answerStreak([log("correct", now), log("wrong", now - hour)])).toBe(1);
    // Same time: newest first, they keep the order they have in the list.
    expect(answerStreak([log("correct", now), log("wrong", now)])).toBe(1);
    expect(answerStreak([log("wrong", now), log("correct", now)])).toBe(0);
    expect(answerStreak([log("correct", now), log("wrong", now), log("correct", now)])).toBe(1);
    expect(
      answerStreak([
        log("correct", now),
        log("wrong", now),
        log("wrong", now),
        log("correct", now),
      ]),
    ).toBe(1);
  });
});

describe("due forecast", () => {
  it("puts overdue words into today's entry and each other word into its own day", () => {
    const pool = [
      word("a", "a", { nextReviewAt: now - 3 * dayMs }),
      word("b", "b", { nextReviewAt: midnight }),
      word("c", "c", { nextReviewAt: onDay(1, 0) - 1 }),
      word("d", "d", { nextReviewAt: new Date(2024, 4, 11, 23, 59).getTime() }),
      word("e", "e", { nextReviewAt: onDay(6, 23) }),
      word("f", "f", { nextReviewAt: onDay(7, 0) }), // after the seventh day
    ];
    const forecast = buildDueForecast(pool, now);
    expect(forecast.map((day) => day.dueCount)).toEqual([3, 1, 0, 0, 0, 0, 1]);
    expect(forecast[0]).toEqual({ dayKey: "2024-05-10", label: "今天", dueCount: 3 });
    expect(forecast[1]).toMatchObject({ dayKey: "2024-05-11", label: "5/11" });
  });
});

describe("retention curve", () => {
  it("is empty while no pool word has been reviewed", () => {
    expect(buildRetentionCurve([word("a", "a")], now)).toEqual([]);
  });

  it("averages the reviewed words' retention now and at midday of each following day", () => {
    const pool = [
      word("a", "a", { lastReviewedAt: now, stabilityDays: 1 }),
      word("b", "b", { lastReviewedAt: now - dayMs, stabilityDays: 2 }),
      word("c", "c"), // never reviewed: not in the mean
    ];
    const curve = buildRetentionCurve(pool, now);
    expect(curve).toHaveLength(7);
    expect(curve[0]).toEqual({
      dayKey: "2024-05-10",
      label: "今天",
      retention: Math.round(((1 + Math.exp(-0.5)) / 2) * 100),
    });
    // Tomorrow at noon: one and two days after the reviews.
    expect(curve[1]!.retention).toBe(Math.round(((Math.exp(-1) + Math.exp(-1)) / 2) * 100));
    expect(curve.map((point) => point.retention)).toEqual(
      [...curve.map((point) => point.retention)].sort((x, y) => y - x),
    );
  });
});

describe("most wrong words", () => {
  it("counts wrong answers per word, orders ties by text and keeps five", () => {
    const words = ["pear", "apple", "fig", "kiwi", "lime", "plum"].map((text) =>
      word(`w_${text}`, text),
    );
    const wrongs = ["pear", "kiwi", "apple", "gone", "pear", "fig", "apple", "kiwi", "pear"];
    const logs = [
      ...[...wrongs, "apple", "fig", "gone", "lime"].map((text) =>
        log("wrong", now - hour, `w_${text}`),
      ),
      log("correct", now - hour, "w_plum"),
      log("skipped", now - hour, "w_plum"),
    ];
    // A word no longer in the book keeps its count under a stand-in name.
    expect(mostWrongWords(logs, words)).toEqual([
      { wordId: "w_apple", word: "apple", wrongCount: 3 },
      { wordId: "w_pear", word: "pear", wrongCount: 3 },
      { wordId: "w_fig", word: "fig", wrongCount: 2 },
      { wordId: "w_kiwi", word: "kiwi", wrongCount: 2 },
      { wordId: "w_gone", word: "已删除词条", wrongCount: 2 },
    ]);
    expect(mostWrongWords(logs, words, 10).map((entry) => entry.word)).toContain("lime");
    expect(mostWrongWords([log("correct", now)], words)).toEqual([]);
  });
});

describe("computeStatistics", () => {
  it("reads due figures and the curve from the pool, totals from all words and logs", () => {
    const groups = [{ id: "g_off", name: "off", enabled: false, createdAt: 0, updatedAt: 0 }];
    const words = [
      word("w_a", "apple", { repetitions: 3, lastReviewedAt: now - hour, nextReviewAt: now - 1 }),
      word("w_b", "bean", { enabled: false, repetitions: 4, nextReviewAt: now - dayMs }),
      word("w_c", "corn", { groupId: "g_off", lastReviewedAt: now - hour, nextReviewAt: 0 }),
      word("w_d", "date", { nextReviewAt: now + 2 * dayMs }),
    ];
    const logs = [
      log("correct", now - 2 * hour, "w_a"),
      log("wrong", now - hour, "w_a"),
      log("correct_with_hint", now - hour + 60_000, "w_c"),
      log("skipped", now - hour, "w_d"),
      log("correct", onDay(-1), "w_b"),
    ];
    const stats = computeStatistics(words, logs, now, 20, poolWords(words, groups));
    expect(stats).toMatchObject({
      totalWords: 4,
      totalReviews: 4,
      totalCorrect: 3,
      accuracy: 75,
      dueCount: 1,
      masteredCount: 2,
      studyStreakDays: 2,
      today: {
        attempts: 3,
        correct: 2,
        wrong: 1,
        accuracy: 67,
        streak: 1,
        distinctWords: 2,
        dueCount: 1,
        goal: 20,
      },
      mostWrong: [{ wordId: "w_a", word: "apple", wrongCount: 1 }],
    });
    expect(stats.dueForecast.map((day) => day.dueCount)).toEqual([1, 0, 1, 0, 0, 0, 0]);
    // Only "apple" of the pool was reviewed: its retention an hour after the review.
    expect(stats.retentionCurve[0]!.retention).toBe(Math.round(Math.exp(-1 / 24 / 0.25) * 100));
  });
});

describe("across a daylight-saving change", () => {
  const originalZone = process.env.TZ;
  afterEach(() => {
    if (originalZone === undefined) delete process.env.TZ;
    else process.env.TZ = originalZone;
  });

  it("counts the 23-hour and 25-hour days whole", () => {
    process.env.TZ = "Europe/Berlin";
    // Spring: 31 March 2024 has 23 hours. A log late on it belongs to it, not to 1 April.
    const spring = new Date(2024, 3, 2, 12).getTime();
    const late = new Date(2024, 2, 31, 23, 30).getTime();
    const early = new Date(2024, 3, 1, 0, 30).getTime();
    const days = buildLastSevenDays([log("correct", late), log("wrong", early)], spring);
    expect(days.map((day) => day.dayKey).slice(-4)).toEqual([
      "2024-03-30",
      "2024-03-31",
      "2024-04-01",
      "2024-04-02",
    ]);
    expect(days.slice(-3, -1).map((day) => [day.correct, day.wrong])).toEqual([
      [1, 0],
      [0, 1],
    ]);
    expect(countStudyStreak([log("correct", late), log("correct", early)], spring)).toBe(2);

    // Autumn: 27 October 2024 has 25 hours; a word due at 23:30 on it is due on that day.
    const autumnNow = new Date(2024, 9, 26, 12).getTime();
    const dueLate = new Date(2024, 9, 27, 23, 30).getTime();
    const forecast = buildDueForecast([word("a", "a", { nextReviewAt: dueLate })], autumnNow);
    expect(forecast.map((day) => day.dueCount)).toEqual([0, 1, 0, 0, 0, 0, 0]);
    expect(forecast.map((day) => day.label)).toEqual([
      "今天",
      "10/27",
      "10/28",
      "10/29",
      "10/30",
      "10/31",
      "11/1",
    ]);
  });
});
