// Letter hints: which characters of a word a card shows. Only ASCII letters and digits are ever
// hidden; blanks, hyphens, apostrophes, dots and accented letters always show. Positions count
// characters (code points), so a character outside the basic plane is one position.

import { extraHintRatio } from "../shared/records";
import { defaultRandom, randomIndex, type RandomSource } from "../shared/lib/random";

export interface HintView {
  /** Positions shown, ascending, without repeats. */
  revealedIndexes: number[];
  /** One entry per character: the character, or null where a letter or digit is hidden. */
  displayChars: (string | null)[];
  /** `displayChars` with "_" for each hidden one, joined by one blank. */
  maskedWord: string;
}

const maskable = /^[A-Za-z0-9]$/;

function isMaskable(char: string): boolean {
  return maskable.test(char);
}

/** Positions of the characters a card may hide, ascending. */
export function maskableIndexes(text: string): number[] {
  const indexes: number[] = [];
  Array.from(text).forEach((char, index) => {
    if (isMaskable(char)) indexes.push(index);
  });
  return indexes;
}

export function buildHintView(text: string, indexes: readonly number[]): HintView {
  const revealedIndexes = [...new Set(indexes)].sort((a, b) => a - b);
  const shown = new Set(revealedIndexes);
  const displayChars = Array.from(text).map((char, index) =>
    isMaskable(char) && !shown.has(index) ? null : char,
  );
  const maskedWord = displayChars.map((char) => char ?? "_").join(" ");
  return { revealedIndexes, displayChars, maskedWord };
}

/** The most letters hints may show in all, the one shown at the start included. */
export function extraHintLimit(text: string): number {
  const count = maskableIndexes(text).length;
  if (count <= 1) return 0;
  return Math.min(count - 1, Math.max(1, Math.floor(count * extraHintRatio)));
}

/** A card with hints on: one random letter or digit shown. */
export function initialHint(text: string, random: RandomSource = defaultRandom): HintView {
  const candidates = maskableIndexes(text);
  if (candidates.length === 0) return buildHintView(text, []);
  return buildHintView(text, [candidates[randomIndex(candidates.length, random)]!]);
}

/** A card with hints off: every letter and digit hidden. */
export function hiddenHint(text: string): HintView {
  return buildHintView(text, []);
}

/** One more letter shown, or null when the limit is reached or nothing is left hidden. */
export function revealExtraLetter(
  text: string,
  revealedIndexes: readonly number[],
  random: RandomSource = defaultRandom,
): HintView | null {
  const candidates = maskableIndexes(text);
  const maskableSet = new Set(candidates);
  const current = [...new Set(revealedIndexes.filter((index) => maskableSet.has(index)))];
  const shown = new Set(current);
  const hidden = candidates.filter((index) => !shown.has(index));
  if (hidden.length === 0 || current.length >= extraHintLimit(text)) return null;
  return buildHintView(text, [...current, hidden[randomIndex(hidden.length, random)]!]);
}
