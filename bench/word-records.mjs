// Complete word records for the benchmarks, as the page builds them from word inputs.
import { randomUUID } from "node:crypto";
import { normalizeWord } from "../scripts/make-packs.mjs";

/** The learning state of a word that has never been reviewed. */
export const freshState = (now) => ({
  weight: 3,
  stabilityDays: 0.25,
  intervalDays: 0,
  easeFactor: 2.5,
  repetitions: 0,
  consecutiveCorrect: 0,
  attemptCount: 0,
  correctCount: 0,
  wrongCount: 0,
  hintCount: 0,
  lastReviewedAt: null,
  lastResult: null,
  nextReviewAt: now,
});

/** One new word record from a word input, made at `now`. */
export const wordRecord = (input, now) => ({
  id: `w_${randomUUID()}`,
  word: input.word.trim(),
  normalizedWord: normalizeWord(input.word),
  meanings: input.meanings,
  acceptedAnswers: input.acceptedAnswers ?? [],
  phonetic: input.phonetic ?? null,
  exampleSentence: null,
  notes: input.notes ?? null,
  category: input.category ?? "",
  tags: input.tags ?? [],
  difficulty: input.difficulty ?? 3,
  ...freshState(now),
  createdAt: now,
  updatedAt: now,
  enabled: true,
  studyEnabled: true,
  groupId: null,
  mark: "none",
  dictationEnabled: true,
  dictationState: freshState(now),
});

export { normalizeWord };
