// The fixed figures of the main road, shared by the browser run and the desktop run: a fresh word
// answered right, a fresh word answered wrong, the typo undo of that wrong answer, and the stored
// rows and review logs each step must leave behind.

import assert from "node:assert/strict";

export const dayMs = 86_400_000;
export const wrongRetryMs = 600_000;
export const wrongIntervalDays = 10 / 1440;

export const stateReals = ["weight", "stabilityDays", "intervalDays", "easeFactor"];
export const logReals = ["weightBefore", "weightAfter", "intervalBefore", "intervalAfter"];

/** What the feedback shows for each step, from a fresh word. */
export const shownWeights = {
  correct: "3.00 → 1.95",
  wrong: "3.00 → 6.60",
  skipped: "权重 3.00 · 已答题 0 次",
};

/** The session panel after each step of the road. */
export const sessionAfter = {
  correct: { 已作答: "1", 正确率: "100%", 连击: "1", 错题: "0" },
  wrong: { 已作答: "2", 正确率: "50%", 连击: "0", 错题: "1" },
  undo: { 已作答: "1", 正确率: "100%", 连击: "1", 错题: "0" },
};

/** The feedback shown for the first card answered right. */
export function assertCorrectShown(shown, word) {
  // One day ahead, seen a few milliseconds after the answer: just under a day, or a day exactly.
  assert.ok(
    ["约 24 小时后", "约 1 天后"].includes(shown.figures["下次复习"]),
    `next review shown as ${shown.figures["下次复习"]}`,
  );
  assert.deepEqual(shown, {
    stamp: "CORRECT",
    heading: "敲对了，记忆又深了一分。",
    line: "连续答对 1 次。",
    figures: {
      标准答案: word.word + (word.phonetic ? ` ${word.phonetic}` : ""),
      权重变化: shownWeights.correct,
      下次复习: shown.figures["下次复习"],
      答题次数: "1",
      累计正确率: "100%",
    },
    buttons: ["下一题"],
  });
}

/** A stored record against the expected one: the named reals within rounding, the rest exactly. */
export function assertRecord(actual, expected, reals, label) {
  const rest = (record) =>
    Object.fromEntries(Object.entries(record).filter(([key]) => !reals.includes(key)));
  for (const key of reals) {
    assert.equal(typeof actual[key], "number", `${label}: ${key} is not a number`);
    assert.ok(
      Math.abs(actual[key] - expected[key]) < 1e-9,
      `${label}: ${key} is ${actual[key]}, expected ${expected[key]}`,
    );
  }
  assert.deepEqual(rest(actual), rest(expected), label);
}

/** The one stored word behind a card: its meanings and the serial at the card's corner. */
export function wordBehind(card, words) {
  const matches = words.filter(
    (word) =>
      JSON.stringify(word.meanings) === JSON.stringify(card.meanings) &&
      word.id.slice(-4).toUpperCase() === card.serial,
  );
  assert.equal(matches.length, 1, `words matching the card ${JSON.stringify(card)}`);
  return matches[0];
}

/** A mistyped answer for `word` that no accepted spelling matches. */
export function typoFor(word) {
  const typo = `${word.word}q`;
  assert.ok(
    ![word.word, ...word.acceptedAnswers].some((answer) => answer.toLowerCase() === typo),
    "the typo is not an accepted answer",
  );
  return typo;
}

/** A fresh word after a correct answer without hints at `t`. */
export function gradedCorrect(word, t) {
  return {
    ...word,
    weight: 1.95,
    stabilityDays: 1,
    intervalDays: 1,
    easeFactor: 2.55,
    repetitions: 1,
    consecutiveCorrect: 1,
    attemptCount: 1,
    correctCount: 1,
    wrongCount: 0,
    hintCount: 0,
    lastReviewedAt: t,
    lastResult: "correct",
    nextReviewAt: t + dayMs,
    updatedAt: t,
  };
}

/** A fresh word after a wrong answer at `t`: due again in ten minutes. */
export function gradedWrong(word, t) {
  return {
    ...word,
    weight: 6.6,
    stabilityDays: 0.25,
    intervalDays: wrongIntervalDays,
    easeFactor: 2.3,
    repetitions: 0,
    consecutiveCorrect: 0,
    attemptCount: 1,
    correctCount: 0,
    wrongCount: 1,
    hintCount: 0,
    lastReviewedAt: t,
    lastResult: "wrong",
    nextReviewAt: t + wrongRetryMs,
    updatedAt: t,
  };
}

/** The log of a correct answer to a fresh word, typed exactly. */
export function correctLogOf(id, word, t) {
  return {
    id,
    wordId: word.id,
    result: "correct",
    hintUsed: false,
    answerText: word.word,
    expectedAnswer: word.word,
    weightBefore: 3,
    weightAfter: 1.95,
    intervalBefore: 0,
    intervalAfter: 1,
    reviewedAt: t,
  };
}

/** The log of `typed`, a wrong answer to a fresh word. */
export function wrongLogOf(id, word, typed, t) {
  return {
    id,
    wordId: word.id,
    result: "wrong",
    hintUsed: false,
    answerText: typed,
    expectedAnswer: word.word,
    weightBefore: 3,
    weightAfter: 6.6,
    intervalBefore: 0,
    intervalAfter: wrongIntervalDays,
    reviewedAt: t,
  };
}

/** The skip that replaces a withdrawn answer to a fresh word: weight and interval unchanged. */
export function skipLogOf(id, word, t) {
  return {
    id,
    wordId: word.id,
    result: "skipped",
    hintUsed: false,
    answerText: "",
    expectedAnswer: word.word,
    weightBefore: 3,
    weightAfter: 3,
    intervalBefore: 0,
    intervalAfter: 0,
    reviewedAt: t,
  };
}

/**
 * The whole stored book at the end of the road: `first` answered right, `second` answered wrong
 * and withdrawn, every other word as `fresh` had it. Answers the two logs.
 */
export function assertRoadStored(fresh, stored, first, second) {
  assert.equal(stored.logs.length, 2, "one correct log and the skip that replaced the wrong one");
  const [right, skip] = stored.logs;
  assertRecord(right, correctLogOf(right.id, first, right.reviewedAt), logReals, "correct log");
  assert.deepEqual(skip, skipLogOf(skip.id, second, skip.reviewedAt), "skip log");
  assert.ok(skip.reviewedAt >= right.reviewedAt, "the logs are in answer order");

  const byId = new Map(stored.words.map((word) => [word.id, word]));
  assert.equal(stored.words.length, fresh.length);
  assertRecord(
    byId.get(first.id),
    gradedCorrect(first, right.reviewedAt),
    stateReals,
    "word answered right",
  );
  assert.deepEqual(byId.get(second.id), second, "the withdrawn word is as it was before");
  const untouched = (words) =>
    words.filter((word) => word.id !== first.id && word.id !== second.id);
  assert.deepEqual(untouched(stored.words), untouched(fresh), "no other word moved");
  return { right, skip };
}
