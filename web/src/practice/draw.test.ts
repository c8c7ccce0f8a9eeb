import { buildNewWord, dayMs, type Word } from "../shared/records";
import { pickWithCooldown, weightedPick } from "./draw";
import type { RandomSource } from "../shared/lib/random";
import { weightBreakdown } from "./scheduler";

const T = Date.UTC(2024, 4, 1);

/** A source that answers the given values in turn and counts its calls. */
function sequence(...values: number[]) {
  let calls = 0;
  const random: RandomSource = () => values[calls++ % values.length]!;
  return { random, calls: () => calls };
}

function word(id: string, changes: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: id, meanings: ["义"] }, T, id), ...changes };
}

describe("weightedPick", () => {
  const entries = (...weights: number[]) => weights.map((weight, item) => ({ item, weight }));

  it("chooses in proportion to the usable weights, walking in order", () => {
    // weights 1, 3 (total 4): draws below 0.25 take the first, the rest the second
    const table: [number, number][] = [
      [0, 0],
      [0.2499, 0],
      [0.25, 1],
      [0.9, 1],
      [1, 1],
    ];
    for (const [draw, item] of table) {
      expect(weightedPick(entries(1, 3), () => draw)).toBe(item);
    }
  });

  it("skips zero, negative and NaN weights while any weight is usable", () => {
    for (const draw of [0, 0.5, 1]) {
      expect(weightedPick(entries(0, 2), () => draw)).toBe(1);
      expect(weightedPick(entries(Number.NaN, -1, 5, Infinity, 0), () => draw)).toBe(2);
    }
  });

  it("chooses uniformly among all entries when no weight is usable", () => {
    const picks = [0, 0.4, 0.7].map((draw) => weightedPick(entries(0, Number.NaN, -1), () => draw));
    expect(picks).toEqual([0, 1, 2]);
    const source = sequence(0.5);
    weightedPick(entries(0, 0), source.random);
    expect(source.calls()).toBe(1);
  });

  it("answers null for no entries", () => {
    expect(weightedPick([], () => 0.5)).toBeNull();
  });
});

describe("pickWithCooldown", () => {
  const words = ["a", "b", "c", "d", "e"].map((id) => word(id));

  it("never repeats one of the last three picks while other words remain", () => {
    for (const draw of [0, 0.5, 0.99]) {
      const pick = pickWithCooldown(words, {
        now: T,
        random: () => draw,
        recentWordIds: ["a", "b", "c"],
      });
      expect(["d", "e"]).toContain(pick?.word.id);
      expect(pick?.poolSize).toBe(2);
    }
  });

  // words, recent picks (oldest first) -> the only possible pick
  it.each<[string[], string[], string]>([
    [["a", "b", "c"], ["a", "b", "c"], "a"], // three words cycle
    [["a", "b"], ["b", "a"], "b"], // both recent: the older of the two
    [["a", "b"], ["x", "a"], "b"], // two words alternate
    [["a"], ["a"], "a"], // a single word repeats
    [["a", "b", "c", "d"], ["q", "b", "c", "d"], "a"],
  ])("among %j after %j picks %s", (ids, recent, expected) => {
    for (const draw of [0, 0.5, 0.99]) {
      const pick = pickWithCooldown(
        ids.map((id) => word(id)),
        { now: T, random: () => draw, recentWordIds: recent },
      );
      expect(pick?.word.id).toBe(expected);
    }
  });

  it("reports the pool it drew from and the breakdown of the chosen word, with one draw", () => {
    const pool = [word("a"), word("b")];
    // Every word is among the last picks, so smaller hold-backs are tried before one leaves a
    // candidate; only the final choice draws.
    const source = sequence(0);
    const pick = pickWithCooldown(pool, {
      now: T,
      random: source.random,
      recentWordIds: ["a", "b"],
    });
    expect(pick).toEqual({ word: pool[0], breakdown: weightBreakdown(pool[0]!, T), poolSize: 1 });
    expect(source.calls()).toBe(1);
    const single = pickWithCooldown([word("a")], { now: T, recentWordIds: ["a"] });
    expect(single?.poolSize).toBe(1);
    expect(pickWithCooldown([], { now: T })).toBeNull();
  });

  it("weighs each candidate by the effective weight of the state it is given", () => {
    // Both fresh practice states weigh alike; the dictation state of "b" is long overdue.
    const pool = [word("a"), word("b")];
    pool[1]!.dictationState = { ...pool[1]!.dictationState, nextReviewAt: T - 10 * dayMs };
    const stateOf = (w: Word) => w.dictationState;
    // Practice weights 4.2 and 4.2, dictation weights 4.2 and 12.6: a draw of 0.3 lands on 2.52
    // of 8.4 (the first word) or on 5.04 of 16.8 (the second).
    expect(pickWithCooldown(pool, { now: T, random: () => 0.3 })?.word.id).toBe("a");
    const pick = pickWithCooldown(pool, { now: T, random: () => 0.3, stateOf });
    expect(pick?.word.id).toBe("b");
    expect(pick?.breakdown.overdueFactor).toBe(3);
  });

  it("holds back as many picks as asked", () => {
    const pick = pickWithCooldown(words, {
      now: T,
      random: () => 0,
      recentWordIds: ["a", "b", "c", "d"],
      cooldownSize: 4,
    });
    expect(pick?.word.id).toBe("e");
  });
});
