// The statistics over a large history: run with `npx vitest bench src/stats/statistics.bench.ts`.
// Target: `computeStatistics` over 7,100 words and 100,000 review logs in under 50 ms.

import { bench, describe } from "vitest";
import { buildNewWord, dayMs, reviewResults, type ReviewLog, type Word } from "../shared/records";
import { computeStatistics } from "./statistics";

const now = new Date(2024, 4, 10, 15).getTime();
const wordCount = 7_100;
const logCount = 100_000;
const historyDays = 365;

/** The same pseudo-random sequence on every run. */
function sequence(seed: number) {
  return () => (seed = (seed * 48271) % 2147483647) / 2147483647;
}

function wordBook(next: () => number): Word[] {
  return Array.from({ length: wordCount }, (_, i) => {
    const word = buildNewWord(
      { word: `word${i}`, meanings: ["义"] },
      now - historyDays * dayMs,
      `w_${i}`,
    );
    if (next() < 0.8) {
      const reviewed = now - next() * 60 * dayMs;
      Object.assign(word, {
        lastReviewedAt: reviewed,
        repetitions: Math.floor(next() * 6),
        stabilityDays: 0.25 + next() * 30,
        intervalDays: next() * 40,
        nextReviewAt: reviewed + next() * 40 * dayMs,
        enabled: next() < 0.95,
      });
    }
    return word;
  });
}

/** Answers spread over the last year, in time order, as the back end lists them. */
function history(next: () => number): ReviewLog[] {
  const start = now - historyDays * dayMs;
  const times = Array.from({ length: logCount }, () => start + next() * historyDays * dayMs).sort(
    (a, b) => a - b,
  );
  return times.map((reviewedAt, i) => ({
    id: `log_${String(i).padStart(6, "0")}`,
    wordId: `w_${Math.floor(next() * wordCount)}`,
    result: reviewResults[Math.min(3, Math.floor(next() * next() * 5))]!,
    hintUsed: false,
    answerText: "",
    expectedAnswer: "",
    weightBefore: 3,
    weightAfter: 3,
    intervalBefore: 1,
    intervalAfter: 2,
    reviewedAt,
  }));
}

describe(`computeStatistics over ${wordCount.toLocaleString("en")} words and ${logCount.toLocaleString("en")} logs`, () => {
  const next = sequence(11);
  const words = wordBook(next);
  const logs = history(next);
  const pool = words.filter((word) => word.enabled);
  bench("the whole record", () => {
    computeStatistics(words, logs, now, 20, pool);
  });
});
