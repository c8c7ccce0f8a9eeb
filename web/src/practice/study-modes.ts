// Study modes: which words of a pool a session asks.

import type { PoolKind, Word } from "../shared/records";

export const studyModes = ["all", "due", "dictation", "category", "wrong"] as const;
export type StudyMode = (typeof studyModes)[number];

/** The pool a mode draws from: dictation for the mode "dictation", practice for all others. */
export function poolKind(mode: StudyMode): PoolKind {
  return mode === "dictation" ? "dictation" : "practice";
}

export interface ModeFilter {
  mode: StudyMode;
  category?: string;
  now: number;
  /** A fixed list of ids; when given (even empty) it alone decides, whatever the mode. */
  wordIds?: readonly string[] | null;
}

/** Due on the practice state. */
export function isDue(word: Pick<Word, "nextReviewAt">, now: number): boolean {
  return word.nextReviewAt <= now;
}

/** The words a mode asks, in their given order. Modes read the practice state. */
export function filterByMode<
  T extends Pick<Word, "id" | "nextReviewAt" | "wrongCount" | "category">,
>(words: readonly T[], { mode, category = "", now, wordIds }: ModeFilter): T[] {
  if (wordIds !== undefined && wordIds !== null) {
    const listed = new Set(wordIds);
    return words.filter((word) => listed.has(word.id));
  }
  switch (mode) {
    case "due":
      return words.filter((word) => isDue(word, now));
    case "wrong":
      return words.filter((word) => word.wrongCount > 0);
    case "category":
      return category === "" ? [...words] : words.filter((word) => word.category === category);
    default:
      return [...words];
  }
}
