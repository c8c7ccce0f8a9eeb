import {
  buildNewWord,
  dayMs,
  initialWordState,
  wrongIntervalDays,
  type WordState,
} from "../shared/records";
import { gradeReview, retentionAt, weightBreakdown, type GradedResult } from "./scheduler";

const T = Date.UTC(2024, 4, 1, 9, 30);

function expectNear(actual: number, expected: number, tolerance = 1e-9) {
  expect(Math.abs(actual - expected)).toBeLessThanOrEqual(tolerance);
}

function gradeAll(answers: GradedResult[], start: WordState = initialWordState(T)) {
  return answers.reduce((state, answer) => gradeReview(state, answer, T).word, start);
}

describe("gradeReview", () => {
  const c = "correct" as const;
  // answers (all at the same moment, from a fresh state) -> weight, interval, repetitions, ease, stability
  const table: [GradedResult[], number, number, number, number, number][] = [
    [[c], 1.95, 1, 1, 2.55, 1],
    [[c, c], 1.2675, 5, 2, 2.6, 2],
    [[c, c, c], 0.823875, 11, 3, 2.65, 4],
    [[c, c, c, c], 0.53551875, 22, 4, 2.7, 8],
    [[c, c, c, c, c], 0.3480871875, 44, 5, 2.75, 16],
    [[c, c, c, c, c, c], 0.25, 60, 6, 2.8, 32],
    [["wrong"], 6.6, wrongIntervalDays, 0, 2.3, 0.25],
    [["correct_with_hint"], 2.46, 0.5, 1, 2.45, 0.5],
    [["correct_with_hint", "correct_with_hint"], 2.0172, 1, 2, 2.4, 0.7],
    [["wrong", c], 4.29, 1, 1, 2.35, 1],
  ];

  it.each(table)(
    "%j gives weight %d and interval %d",
    (answers, weight, interval, reps, ease, stability) => {
      const state = gradeAll(answers);
      expectNear(state.weight, weight);
      expectNear(state.intervalDays, interval);
      expect(state.repetitions).toBe(reps);
      expectNear(state.easeFactor, ease);
      expectNear(state.stabilityDays, stability);
      expect(state.nextReviewAt).toBe(T + interval * dayMs);
      expect(state.lastReviewedAt).toBe(T);
      expect(state.lastResult).toBe(answers.at(-1));
    },
  );

  it("brings a wrong answer back after exactly ten minutes and keeps the correct and hint counts", () => {
    const before = { ...gradeAll(["correct", "correct_with_hint"]), consecutiveCorrect: 2 };
    const graded = gradeReview(before, "wrong", T);
    expect(graded.nextReviewAt).toBe(T + 600_000);
    expect(graded.word.nextReviewAt).toBe(T + 600_000);
    expect(graded.intervalAfter).toBe(wrongIntervalDays);
    expect(graded.word).toMatchObject({
      attemptCount: 3,
      wrongCount: 1,
      correctCount: 2,
      hintCount: 1,
      consecutiveCorrect: 0,
      repetitions: 0,
      updatedAt: T,
    });
  });

  it("reports the values before and after, counts hints, and leaves the input untouched", () => {
    const word = { ...buildNewWord({ word: "apple", meanings: ["苹果"] }, 0, "w_1"), weight: 2 };
    const snapshot = structuredClone(word);
    const graded = gradeReview(word, "correct_with_hint", T);
    expect(graded).toMatchObject({
      result: "correct_with_hint",
      weightBefore: 2,
      weightAfter: 1.64,
      intervalBefore: 0,
      intervalAfter: 0.5,
    });
    expect(graded.word).toMatchObject({ id: "w_1", word: "apple", hintCount: 1, updatedAt: T });
    expect(graded.word.dictationState).toEqual(word.dictationState);
    expect(word).toEqual(snapshot);
  });

  it("drives the weight and ease to their bounds and caps the interval at 60 days", () => {
    const failed = gradeAll(Array<GradedResult>(8).fill("wrong"));
    expect([failed.weight, failed.easeFactor, failed.stabilityDays]).toEqual([8, 1.3, 0.25]);
    const learned = gradeAll(Array<GradedResult>(12).fill("correct"));
    expect(learned.weight).toBe(0.25);
    expectNear(learned.easeFactor, 2.8);
    expect(learned.intervalDays).toBe(60);
  });

  it("starts again at repetition 1 after a wrong answer, whatever the stability", () => {
    const strong = { ...initialWordState(T), repetitions: 5, stabilityDays: 40 };
    const afterWrong = gradeReview(strong, "wrong", T).word;
    expect(gradeReview(afterWrong, "correct", T).intervalAfter).toBe(1);
    expect(gradeReview(afterWrong, "correct_with_hint", T).intervalAfter).toBe(0.5);
  });

  it("clamps only one side of an ease factor outside its range", () => {
    const high = { ...initialWordState(T), easeFactor: 3.5 };
    const low = { ...initialWordState(T), easeFactor: 1 };
    expectNear(gradeReview(high, "correct_with_hint", T).word.easeFactor, 3.45);
    expectNear(gradeReview(high, "wrong", T).word.easeFactor, 3.3);
    expectNear(gradeReview(low, "correct", T).word.easeFactor, 1.05);
  });
});

describe("weightBreakdown", () => {
  it("weighs a fresh word 4.2 at its creation and 12.6 one day later", () => {
    const fresh = initialWordState(T);
    expect(weightBreakdown(fresh, T)).toEqual({
      retention: 1,
      forgettingFactor: 1,
      overdueFactor: 1,
      newWordFactor: 1.4,
      effectiveWeight: expect.closeTo(4.2, 9) as number,
    });
    expectNear(weightBreakdown(fresh, T + dayMs).effectiveWeight, 12.6);
  });

  it("weighs a reviewed, overdue word by its retention", () => {
    const state: WordState = {
      ...initialWordState(T - dayMs),
      lastReviewedAt: T - 2 * dayMs,
      stabilityDays: 4,
      intervalDays: 1,
      repetitions: 2,
      weight: 1.2675,
    };
    const breakdown = weightBreakdown(state, T);
    expectNear(breakdown.retention, Math.exp(-0.5));
    expectNear(breakdown.forgettingFactor, 2 - Math.exp(-0.5));
    expect(breakdown.overdueFactor).toBe(2);
    expect(breakdown.newWordFactor).toBe(1);
    expectNear(breakdown.effectiveWeight, 1.2675 * (2 - Math.exp(-0.5)) * 2);
    expectNear(breakdown.effectiveWeight, 3.5324, 1e-4);
  });

  it("gives a word answered wrong last time the new-word factor again", () => {
    const afterWrong = gradeReview(gradeAll(["correct"]), "wrong", T).word;
    expect(weightBreakdown(afterWrong, T).newWordFactor).toBe(1.4);
  });

  // state changes, time -> overdue factor
  it.each<[Partial<WordState>, number, number]>([
    [{ nextReviewAt: T }, T - 1, 0.65],
    [{ nextReviewAt: T }, T, 1],
    [{ nextReviewAt: T, intervalDays: 1 }, T + dayMs / 2, 1.5],
    [{ nextReviewAt: T, intervalDays: 1 }, T + 100 * dayMs, 3],
    // intervals below a quarter day (the ten-minute retry included) count as a quarter day
    [{ nextReviewAt: T, intervalDays: wrongIntervalDays }, T + dayMs / 8, 1.5],
    [{ nextReviewAt: T, intervalDays: 0 }, T + dayMs / 8, 1.5],
  ])("overdue factor of %j at %d is %d", (changes, now, factor) => {
    expectNear(weightBreakdown({ ...initialWordState(T), ...changes }, now).overdueFactor, factor);
  });

  it("keeps the effective weight within [0.1, 20]", () => {
    const forgotten = { ...initialWordState(0), weight: 8, lastReviewedAt: 0 };
    expect(weightBreakdown(forgotten, 1000 * dayMs).effectiveWeight).toBe(20);
    const light = { ...initialWordState(T + dayMs), weight: 0.1, repetitions: 3 };
    expect(weightBreakdown(light, T).effectiveWeight).toBe(0.1);
  });
});

describe("retentionAt", () => {
  it.each<[Partial<WordState>, number, number]>([
    [{ lastReviewedAt: null, stabilityDays: 0 }, T + 50 * dayMs, 1],
    [{ lastReviewedAt: T + dayMs }, T, 1],
    [{ lastReviewedAt: T, stabilityDays: 1 }, T + dayMs, Math.exp(-1)],
    // stability at or below 0.05 days counts as 0.05
    [{ lastReviewedAt: T, stabilityDays: 0 }, T + 0.05 * dayMs, Math.exp(-1)],
    [{ lastReviewedAt: T, stabilityDays: -2 }, T + 0.05 * dayMs, Math.exp(-1)],
  ])("retention of %j at %d is %d", (changes, now, retention) => {
    expectNear(retentionAt({ ...initialWordState(T), ...changes }, now), retention);
  });
});
