// One card as the study page shows it: the meanings and the letter hints of a word.

import { createId, type Word } from "../shared/records";
import { hiddenHint, initialHint, type HintView } from "./hints";
import { defaultRandom, type RandomSource } from "../shared/lib/random";

export interface Question extends HintView {
  questionId: string;
  wordId: string;
  /** The meanings joined by a full-width semicolon. */
  meaning: string;
  meanings: string[];
  category: string;
  difficulty: number;
  createdAt: number;
}

export interface QuestionOptions {
  now: number;
  hintsEnabled: boolean;
  questionId?: string;
  random?: RandomSource;
}

const meaningSeparator = "\uff1b";

export function buildQuestion(
  word: Pick<Word, "id" | "word" | "meanings" | "category" | "difficulty">,
  { now, hintsEnabled, questionId = createId("q_"), random = defaultRandom }: QuestionOptions,
): Question {
  const hint = hintsEnabled ? initialHint(word.word, random) : hiddenHint(word.word);
  return {
    questionId,
    wordId: word.id,
    meaning: word.meanings.join(meaningSeparator),
    meanings: [...word.meanings],
    category: word.category,
    difficulty: word.difficulty,
    ...hint,
    createdAt: now,
  };
}
