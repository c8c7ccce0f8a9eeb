// Random draws. Every choice makes exactly one call of the random source and clamps its value,
// so a source that answers 1 or more still yields the last index and a negative one the first.

import { clamp } from "./clamp";

/** A source of numbers in [0, 1). */
export type RandomSource = () => number;

export const defaultRandom: RandomSource = Math.random;

const highestDraw = 0.999999999;

/** One draw of the source, held to [0, 0.999999999] (a NaN counts as 0). */
export function clampRandom(random: RandomSource): number {
  const value = random();
  if (Number.isNaN(value)) return 0;
  return clamp(value, 0, highestDraw);
}

/** An index in [0, n), or -1 when n <= 0. */
export function randomIndex(n: number, random: RandomSource = defaultRandom): number {
  if (!(n > 0)) return -1;
  return Math.floor(clampRandom(random) * n);
}

/** A uniformly chosen element, or undefined for an empty list. */
export function randomItem<T>(
  list: readonly T[],
  random: RandomSource = defaultRandom,
): T | undefined {
  const index = randomIndex(list.length, random);
  return index < 0 ? undefined : list[index];
}
