// Drawing the next word: a pick weighted by each word's effective weight, with the latest
// picks held back so the same word does not come again at once.

import { cooldownSize as defaultCooldownSize, type WordState } from "../shared/records";
import { clampRandom, defaultRandom, randomIndex, type RandomSource } from "../shared/lib/random";
import { effectiveWeightAt, weightBreakdown, type WeightBreakdown } from "./scheduler";

export interface WeightedEntry<T> {
  item: T;
  weight: number;
}

export interface PickResult<T> {
  word: T;
  breakdown: WeightBreakdown;
  /** How many candidates the pick was drawn from. */
  poolSize: number;
}

export interface CooldownOptions<T> {
  now: number;
  random?: RandomSource;
  /** The latest picks, oldest first. */
  recentWordIds?: readonly string[];
  cooldownSize?: number;
  /** The learning state a word is weighed by; the word itself by default. */
  stateOf?: (word: T) => WordState;
}

function isUsableWeight(weight: number): boolean {
  return Number.isFinite(weight) && weight > 0;
}

/**
 * The index chosen among `weights`, each usable weight (finite, above 0) counting in proportion;
 * uniform over all when none is usable; -1 for none. One draw of the source.
 */
function weightedIndex(weights: ArrayLike<number>, random: RandomSource): number {
  const count = weights.length;
  if (count === 0) return -1;
  let total = 0;
  let lastUsable = -1;
  for (let i = 0; i < count; i++) {
    const weight = weights[i]!;
    if (isUsableWeight(weight)) {
      total += weight;
      lastUsable = i;
    }
  }
  if (lastUsable < 0) return randomIndex(count, random);
  const target = clampRandom(random) * total;
  let running = 0;
  for (let i = 0; i <= lastUsable; i++) {
    const weight = weights[i]!;
    if (!isUsableWeight(weight)) continue;
    running += weight;
    if (running > target) return i;
  }
  // Rounding can leave the running sum at the target; the last usable entry takes it.
  return lastUsable;
}

/** The item of one entry, chosen in proportion to its weight; null for no entries. */
export function weightedPick<T>(
  entries: readonly WeightedEntry<T>[],
  random: RandomSource = defaultRandom,
): T | null {
  const index = weightedIndex(
    entries.map((entry) => entry.weight),
    random,
  );
  return index < 0 ? null : entries[index]!.item;
}

/**
 * The next word, weighted by effective weight. The largest hold-back (at most `cooldownSize`
 * of the latest picks) that still leaves a candidate is used, so four or more words never
 * repeat one of the last three picks, three cycle, two alternate and one repeats.
 */
export function pickWithCooldown<T extends WordState & { id: string }>(
  words: readonly T[],
  options: CooldownOptions<T>,
): PickResult<T> | null {
  if (words.length === 0) return null;
  const random = options.random ?? defaultRandom;
  const recent = options.recentWordIds ?? [];
  const stateOf = options.stateOf ?? ((word: T): WordState => word);

  for (let held = Math.max(0, options.cooldownSize ?? defaultCooldownSize); held >= 0; held--) {
    // At most a handful of ids are held back: a plain scan beats hashing every word's id.
    const heldIds = held === 0 ? [] : recent.slice(-held);
    // Weigh the candidates in place: `chosenFrom[i]` is the word behind `weights[i]`.
    const weights = new Float64Array(words.length);
    const chosenFrom = new Uint32Array(words.length);
    let poolSize = 0;
    for (let i = 0; i < words.length; i++) {
      const word = words[i]!;
      if (heldIds.length > 0 && heldIds.includes(word.id)) continue;
      weights[poolSize] = effectiveWeightAt(stateOf(word), options.now);
      chosenFrom[poolSize] = i;
      poolSize++;
    }
    if (poolSize === 0) continue;

    const chosen = words[chosenFrom[weightedIndex(weights.subarray(0, poolSize), random)]!]!;
    return { word: chosen, breakdown: weightBreakdown(stateOf(chosen), options.now), poolSize };
  }
  return null;
}
