// Drawing one card from a large word book: run with `npx vitest bench src/practice/draw.bench.ts`.
// Target: one pick among 50,000 words in under 5 ms.

import { bench, describe } from "vitest";
import { buildNewWord, dayMs, type Word } from "../shared/records";
import { pickWithCooldown } from "./draw";

const now = Date.UTC(2024, 4, 1);

/** A word book of `size` words in mixed learning states, made the same way on every run. */
function wordBook(size: number): Word[] {
  let seed = 7;
  const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
  return Array.from({ length: size }, (_, i) => {
    const word = buildNewWord({ word: `word${i}`, meanings: ["义"] }, now - 90 * dayMs, `w_${i}`);
    if (next() < 0.7) {
      const reviewed = now - next() * 30 * dayMs;
      Object.assign(word, {
        lastReviewedAt: reviewed,
        repetitions: Math.floor(next() * 6),
        stabilityDays: 0.25 + next() * 30,
        intervalDays: next() * 40,
        weight: 0.25 + next() * 7.75,
        nextReviewAt: reviewed + next() * 40 * dayMs,
      });
    }
    return word;
  });
}

for (const size of [7_100, 50_000]) {
  describe(`pickWithCooldown over ${size.toLocaleString("en")} words`, () => {
    const words = wordBook(size);
    const recentWordIds = ["w_1", "w_2", "w_3"];
    bench("one pick", () => {
      pickWithCooldown(words, { now, recentWordIds });
    });
  });
}
