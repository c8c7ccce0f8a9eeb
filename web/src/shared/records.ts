// The records the page builds and the back end stores, and the pure functions that make and
// repair them. Every field a new or edited word carries is decided here.

import { clamp } from "./lib/clamp";

export const wordMarks = ["none", "starred", "later", "mastered"] as const;
export type WordMark = (typeof wordMarks)[number];
/** Short name for the value set of `Word.mark`. */
export type Mark = WordMark;

export const reviewResults = ["correct", "correct_with_hint", "wrong", "skipped"] as const;
export type ReviewResult = (typeof reviewResults)[number];

export const dayMs = 86_400_000;
export const fallbackCategory = "核心词汇";
export const fallbackDifficulty = 2;

export const initialWeight = 3;
export const initialStabilityDays = 0.25;
export const initialIntervalDays = 0;
export const initialEaseFactor = 2.5;
export const minWeight = 0.25;
export const maxWeight = 8;
export const minEffectiveWeight = 0.1;
export const maxEffectiveWeight = 20;
export const maxIntervalDays = 60;
export const wrongRetryMinutes = 10;
export const wrongIntervalDays = wrongRetryMinutes / 1440;
export const cooldownSize = 3;
export const extraHintRatio = 0.5;

/** "practice" uses the switch `enabled` and the flat state; "dictation" `dictationEnabled` and `dictationState`. */
export const poolKinds = ["practice", "dictation"] as const;
export type PoolKind = (typeof poolKinds)[number];

// Bounds a learning state is held to when it comes from untrusted data.
const minStabilityDays = 0.05;
const minEaseFactor = 1.3;
const maxEaseFactor = 2.8;

/** The learning state of one practice mode. */
export interface WordState {
  weight: number;
  stabilityDays: number;
  intervalDays: number;
  easeFactor: number;
  repetitions: number;
  consecutiveCorrect: number;
  attemptCount: number;
  correctCount: number;
  wrongCount: number;
  hintCount: number;
  lastReviewedAt: number | null;
  lastResult: ReviewResult | null;
  nextReviewAt: number;
}

/** One vocabulary entry; the practice learning state is flattened into it. */
export interface Word {
  id: string;
  word: string;
  normalizedWord: string;
  meanings: string[];
  acceptedAnswers: string[];
  phonetic: string | null;
  exampleSentence: string | null;
  notes: string | null;
  category: string;
  tags: string[];
  difficulty: number;
  weight: number;
  stabilityDays: number;
  intervalDays: number;
  easeFactor: number;
  repetitions: number;
  consecutiveCorrect: number;
  attemptCount: number;
  correctCount: number;
  wrongCount: number;
  hintCount: number;
  lastResult: ReviewResult | null;
  lastReviewedAt: number | null;
  nextReviewAt: number;
  createdAt: number;
  updatedAt: number;
  enabled: boolean;
  studyEnabled: boolean;
  groupId: string | null;
  mark: WordMark;
  dictationEnabled: boolean;
  dictationState: WordState;
}

export interface WordGroup {
  id: string;
  name: string;
  enabled: boolean;
  createdAt: number;
  updatedAt: number;
}

/** The record of one answer or skip; practice and dictation share one history. */
export interface ReviewLog {
  id: string;
  wordId: string;
  result: ReviewResult;
  hintUsed: boolean;
  answerText: string;
  expectedAnswer: string;
  weightBefore: number;
  weightAfter: number;
  intervalBefore: number;
  intervalAfter: number;
  reviewedAt: number;
}

/** Plain input from which a complete `Word` is built (word form, file import, packs, seeds). */
export interface WordInput {
  word: string;
  meanings: string[];
  acceptedAnswers?: string[];
  phonetic?: string | null;
  exampleSentence?: string | null;
  notes?: string | null;
  category?: string | null;
  tags?: string[];
  difficulty?: number | null;
  groupId?: string | null;
}

export function isWordMark(value: unknown): value is WordMark {
  return typeof value === "string" && (wordMarks as readonly string[]).includes(value);
}

export function isReviewResult(value: unknown): value is ReviewResult {
  return typeof value === "string" && (reviewResults as readonly string[]).includes(value);
}

// Unicode white space plus U+FEFF; JavaScript's \s lacks only U+0085 of the Unicode set.
const whiteSpaceRun = /[\s\u0085]+/gu;

function collapseWhiteSpace(text: string): string {
  return text.replace(whiteSpaceRun, " ").trim();
}

/** The comparison form of a word or an answer: the key on which duplicates are refused. */
export function normalizeText(text: string): string {
  const folded = text
    .normalize("NFKC")
    .replace(/[\u2018\u2019\u02bc]/g, "'")
    .replace(/[\u2010-\u2015\u2212]/g, "-");
  return collapseWhiteSpace(folded).toLowerCase();
}

export function initialWordState(now: number): WordState {
  return {
    weight: initialWeight,
    stabilityDays: initialStabilityDays,
    intervalDays: initialIntervalDays,
    easeFactor: initialEaseFactor,
    repetitions: 0,
    consecutiveCorrect: 0,
    attemptCount: 0,
    correctCount: 0,
    wrongCount: 0,
    hintCount: 0,
    lastReviewedAt: null,
    lastResult: null,
    nextReviewAt: now,
  };
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function finiteOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

function sanitizeCounter(value: unknown): number {
  // Math.round rounds halves upward, which is the rule for counters.
  return isFiniteNumber(value) && value > 0 ? Math.round(value) : 0;
}

/** A learning state made safe from untrusted data; each bad field falls back on its own. */
export function sanitizeWordState(value: unknown, fallback: number): WordState {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return initialWordState(fallback);
  }
  const raw = value as Record<string, unknown>;
  const lastReviewedAt = raw.lastReviewedAt;
  return {
    weight: clamp(finiteOr(raw.weight, initialWeight), minWeight, maxWeight),
    stabilityDays: Math.max(minStabilityDays, finiteOr(raw.stabilityDays, initialStabilityDays)),
    intervalDays: Math.max(0, finiteOr(raw.intervalDays, initialIntervalDays)),
    easeFactor: clamp(finiteOr(raw.easeFactor, initialEaseFactor), minEaseFactor, maxEaseFactor),
    repetitions: sanitizeCounter(raw.repetitions),
    consecutiveCorrect: sanitizeCounter(raw.consecutiveCorrect),
    attemptCount: sanitizeCounter(raw.attemptCount),
    correctCount: sanitizeCounter(raw.correctCount),
    wrongCount: sanitizeCounter(raw.wrongCount),
    hintCount: sanitizeCounter(raw.hintCount),
    lastReviewedAt:
      lastReviewedAt === null ? null : isFiniteNumber(lastReviewedAt) ? lastReviewedAt : fallback,
    lastResult: isReviewResult(raw.lastResult) ? raw.lastResult : null,
    nextReviewAt: finiteOr(raw.nextReviewAt, fallback),
  };
}

/** The 13 fields of a learning state, in record order, taken from any object that has them. */
export function stateFields(source: WordState): WordState {
  return {
    weight: source.weight,
    stabilityDays: source.stabilityDays,
    intervalDays: source.intervalDays,
    easeFactor: source.easeFactor,
    repetitions: source.repetitions,
    consecutiveCorrect: source.consecutiveCorrect,
    attemptCount: source.attemptCount,
    correctCount: source.correctCount,
    wrongCount: source.wrongCount,
    hintCount: source.hintCount,
    lastReviewedAt: source.lastReviewedAt,
    lastResult: source.lastResult,
    nextReviewAt: source.nextReviewAt,
  };
}

/** Both tracks' learning state of a word. */
function learningState(word: Word): WordState & Pick<Word, "dictationState"> {
  return { ...stateFields(word), dictationState: word.dictationState };
}

/**
 * The stored word with the learning state of an answered copy laid over it: both tracks'
 * state and the change time. An answer records only progress, so an edit made to the word
 * while its card was showing (a mark, a group, a switch, a spelling) survives it.
 */
export function withLearningState(stored: Word, answered: Word): Word {
  return { ...stored, ...learningState(answered), updatedAt: answered.updatedAt };
}

/**
 * An edited copy of a word with the stored word's learning state kept: what the learner edits
 * (the content fields, the switches, the group, the mark) and the change time come from the
 * edit, both tracks' state from the store. An edit made from an older copy of the word, in a
 * tab that has not seen a later answer, never puts back the progress recorded since.
 */
export function withStoredLearningState(edited: Word, stored: Word): Word {
  return { ...edited, ...learningState(stored) };
}

/** True when both tracks' learning state of the two words is the same, field for field. */
export function sameLearningState(a: Word, b: Word): boolean {
  const equalState = (x: WordState, y: WordState) => {
    const left = stateFields(x);
    const right = stateFields(y);
    return (Object.keys(left) as (keyof WordState)[]).every((key) => left[key] === right[key]);
  };
  return equalState(a, b) && equalState(a.dictationState, b.dictationState);
}

const base36 = 36;
let idCounter = 0;

/** A new identifier: the prefix and a random UUID, or a time-and-counter form without one. */
export function createId(prefix = ""): string {
  const cryptoApi: Crypto | undefined = globalThis.crypto;
  if (cryptoApi && typeof cryptoApi.randomUUID === "function") {
    return prefix + cryptoApi.randomUUID();
  }
  idCounter += 1;
  const randomPart = Math.random().toString(base36).slice(2, 8);
  return `${prefix}${Date.now().toString(base36)}-${idCounter.toString(base36)}-${randomPart}`;
}

function optionalText(value: string | null | undefined): string | null {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

function cleanList(values: readonly string[] | undefined, clean: (entry: string) => string) {
  return (values ?? []).map(clean).filter((entry) => entry !== "");
}

const trimEntry = (entry: string): string => entry.trim();

/** The fields of a word that the input alone decides (shared by new and edited words). */
function inputFields(input: WordInput) {
  const word = collapseWhiteSpace(input.word);
  return {
    word,
    normalizedWord: normalizeText(word),
    meanings: cleanList(input.meanings, trimEntry),
    acceptedAnswers: cleanList(input.acceptedAnswers, collapseWhiteSpace),
    phonetic: optionalText(input.phonetic),
    exampleSentence: optionalText(input.exampleSentence),
    notes: optionalText(input.notes),
    category: optionalText(input.category) ?? fallbackCategory,
    tags: cleanList(input.tags, trimEntry),
    difficulty: input.difficulty ?? fallbackDifficulty,
  } satisfies Partial<Word>;
}

export function buildNewWord(input: WordInput, now: number, id: string = createId("w_")): Word {
  const practice = initialWordState(now);
  return {
    id,
    ...inputFields(input),
    weight: practice.weight,
    stabilityDays: practice.stabilityDays,
    intervalDays: practice.intervalDays,
    easeFactor: practice.easeFactor,
    repetitions: practice.repetitions,
    consecutiveCorrect: practice.consecutiveCorrect,
    attemptCount: practice.attemptCount,
    correctCount: practice.correctCount,
    wrongCount: practice.wrongCount,
    hintCount: practice.hintCount,
    lastResult: practice.lastResult,
    lastReviewedAt: practice.lastReviewedAt,
    nextReviewAt: practice.nextReviewAt,
    createdAt: now,
    updatedAt: now,
    enabled: true,
    studyEnabled: true,
    groupId: input.groupId ?? null,
    mark: "none",
    dictationEnabled: true,
    dictationState: initialWordState(now),
  };
}

/** The fields of a word that one edit sets: only those the learner (or the assistant) changed. */
export type WordPatch = Partial<WordInput>;

/** The fields a group edit sets. */
export type GroupPatch = Partial<Pick<WordGroup, "name" | "enabled">>;

/**
 * The stored word with the fields of `patch` written over it in their stored form, and the change
 * time. Every field the patch leaves out keeps the stored value, so an edit made from an older
 * copy of the word never puts back what was stored since in a field it did not touch.
 */
export function applyWordPatch(stored: Word, patch: WordPatch, now: number): Word {
  const formed = inputFields({ ...stored, ...patch });
  const changed: Partial<Word> = {};
  for (const key of Object.keys(patch) as (keyof WordPatch)[]) {
    if (key === "groupId") changed.groupId = patch.groupId ?? null;
    else if (key === "word") {
      changed.word = formed.word;
      changed.normalizedWord = formed.normalizedWord;
    } else Object.assign(changed, { [key]: formed[key] });
  }
  return { ...stored, ...changed, updatedAt: now };
}

/** The fields of `edited` that differ from `original`, as a patch (lists compared entry by entry). */
export function changedWordFields(original: WordInput, edited: WordInput): WordPatch {
  const patch: WordPatch = {};
  for (const key of Object.keys(edited) as (keyof WordInput)[]) {
    const before: unknown = original[key];
    const after: unknown = edited[key];
    const same =
      Array.isArray(before) && Array.isArray(after)
        ? before.length === after.length && before.every((entry, i) => entry === after[i])
        : (before ?? null) === (after ?? null);
    if (!same) Object.assign(patch, { [key]: after });
  }
  return patch;
}

/** The edited copy of a stored word: its learning progress, switches and mark stay. */
export function applyWordEdit(word: Word, input: WordInput, now: number): Word {
  return {
    ...word,
    ...inputFields(input),
    groupId: "groupId" in input ? (input.groupId ?? null) : word.groupId,
    updatedAt: now,
  };
}
