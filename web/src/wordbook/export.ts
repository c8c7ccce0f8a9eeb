// The word-list export: the whole word book as one JSON file in the program's own record form.
// Groups and the normalised form stay behind; every other field travels.

import { gateway } from "../shared/gateway";
import { toDayKey } from "../shared/lib/calendar";
import { stateFields, type Word, type WordState } from "../shared/records";

export const exportAppName = "Quillpad";
export const exportVersion = 1;

function exportedState(state: WordState): WordState {
  return {
    ...stateFields(state),
    lastReviewedAt: state.lastReviewedAt ?? null,
    lastResult: state.lastResult ?? null,
  };
}

/** One word as the file holds it: 30 keys in this order. */
function exportedWord(word: Word) {
  return {
    id: word.id,
    word: word.word,
    meanings: word.meanings,
    acceptedAnswers: word.acceptedAnswers,
    phonetic: word.phonetic ?? null,
    exampleSentence: word.exampleSentence ?? null,
    notes: word.notes ?? null,
    category: word.category,
    tags: word.tags,
    difficulty: word.difficulty,
    enabled: word.enabled,
    dictationEnabled: word.dictationEnabled,
    studyEnabled: word.studyEnabled,
    mark: word.mark,
    weight: word.weight,
    stabilityDays: word.stabilityDays,
    intervalDays: word.intervalDays,
    easeFactor: word.easeFactor,
    repetitions: word.repetitions,
    consecutiveCorrect: word.consecutiveCorrect,
    attemptCount: word.attemptCount,
    correctCount: word.correctCount,
    wrongCount: word.wrongCount,
    hintCount: word.hintCount,
    lastReviewedAt: word.lastReviewedAt ?? null,
    lastResult: word.lastResult ?? null,
    nextReviewAt: word.nextReviewAt,
    dictationState: exportedState(word.dictationState),
    createdAt: word.createdAt,
    updatedAt: word.updatedAt,
  };
}

/** The export file's text: two-space indentation and one closing newline. */
export function buildExportJson(words: readonly Word[], now: number): string {
  const file = {
    app: exportAppName,
    version: exportVersion,
    exportedAt: now,
    words: words.map(exportedWord),
  };
  return `${JSON.stringify(file, null, 2)}\n`;
}

/** The proposed file name: the local date of the export. */
export function exportFileName(now: number): string {
  return `quillpad-${toDayKey(now)}.json`;
}

/** Hands the file to the save dialog; answers the saved path, or null when cancelled. */
export function exportWords(words: readonly Word[], now: number): Promise<string | null> {
  return gateway.saveJsonFile(exportFileName(now), buildExportJson(words, now));
}
