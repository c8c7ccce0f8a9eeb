// Judging a typed answer. Answers are compared in their normalised form: case and surrounding
// blanks never matter, inner blanks and hyphens do.

import { normalizeText, type Word } from "../shared/records";
import type { GradedResult } from "./scheduler";

export interface AnswerEvaluation {
  result: GradedResult;
  normalizedAnswer: string;
  /** The word as stored. */
  expectedAnswer: string;
  isCorrect: boolean;
}

/** What an answer is judged against; a missing list of accepted answers counts as empty. */
export type AnswerKey = Pick<Word, "word"> & { acceptedAnswers?: readonly string[] | null };

export function isAnswerCorrect(word: AnswerKey, answer: string): boolean {
  const typed = normalizeText(answer);
  if (typed === "") return false;
  if (typed === normalizeText(word.word)) return true;
  // An accepted answer that normalises to nothing can never match a non-empty answer.
  return (word.acceptedAnswers ?? []).some((accepted) => normalizeText(accepted) === typed);
}

export function evaluateAnswer(word: AnswerKey, answer: string, hinted: boolean): AnswerEvaluation {
  const isCorrect = isAnswerCorrect(word, answer);
  return {
    result: isCorrect ? (hinted ? "correct_with_hint" : "correct") : "wrong",
    normalizedAnswer: normalizeText(answer),
    expectedAnswer: word.word,
    isCorrect,
  };
}
