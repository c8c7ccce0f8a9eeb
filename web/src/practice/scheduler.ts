// The learning method: how much of a word is still remembered, how urgently it should come
// back, and how one answer changes its learning state.
// Everything here is a pure function of a state and a time.

import {
  dayMs,
  maxEffectiveWeight,
  maxIntervalDays,
  maxWeight,
  minEffectiveWeight,
  minWeight,
  wrongIntervalDays,
  type ReviewResult,
  type WordState,
} from "../shared/records";
import { clamp } from "../shared/lib/clamp";

/** The results an answer can be graded with; a skip is never graded. */
export type GradedResult = Exclude<ReviewResult, "skipped">;

export interface WeightBreakdown {
  retention: number;
  forgettingFactor: number;
  overdueFactor: number;
  newWordFactor: number;
  effectiveWeight: number;
}

export interface GradeResult<T extends WordState = WordState> {
  result: GradedResult;
  weightBefore: number;
  weightAfter: number;
  intervalBefore: number;
  intervalAfter: number;
  nextReviewAt: number;
  /** The graded state: the input with the changed fields replaced and the grading time. */
  word: T & { updatedAt: number };
}

const minRetentionStabilityDays = 0.05;
const minOverdueIntervalDays = 0.25;
const maxOverdueExtra = 2;
const notYetDueFactor = 0.65;
const newWordBoost = 1.4;

const wrongWeightFactor = 2.2;
const wrongEasePenalty = 0.2;
const wrongStabilityFactor = 0.35;
const minWrongStabilityDays = 0.25;

const plainWeightFactor = 0.65;
const hintedWeightFactor = 0.82;
const plainEaseStep = 0.05;
const hintedEasePenalty = 0.05;
const minEaseFactor = 1.3;
const maxEaseFactor = 2.8;
const plainStabilityFactor = 2;
const hintedStabilityFactor = 1.4;
const minPlainStabilityDays = 1;
const minHintedStabilityDays = 0.5;
const hintedFirstIntervalDays = 0.5;
const plainFirstIntervalDays = 1;
const minIntervalDays = 1;

/** The share of a word still remembered at `now` (1 for a word never reviewed). */
export function retentionAt(state: WordState, now: number): number {
  if (state.lastReviewedAt === null) return 1;
  const stability = Math.max(state.stabilityDays, minRetentionStabilityDays);
  const elapsedDays = Math.max(0, now - state.lastReviewedAt) / dayMs;
  return Math.exp(-elapsedDays / stability);
}

function overdueFactorAt(state: WordState, now: number): number {
  if (now < state.nextReviewAt) return notYetDueFactor;
  const overdueDays = (now - state.nextReviewAt) / dayMs;
  const intervals = overdueDays / Math.max(state.intervalDays, minOverdueIntervalDays);
  return 1 + Math.min(maxOverdueExtra, intervals);
}

function newWordFactorOf(state: WordState): number {
  return state.repetitions === 0 ? newWordBoost : 1;
}

function combinedWeight(
  weight: number,
  forgettingFactor: number,
  overdueFactor: number,
  newWordFactor: number,
): number {
  return clamp(
    weight * forgettingFactor * overdueFactor * newWordFactor,
    minEffectiveWeight,
    maxEffectiveWeight,
  );
}

/** How urgently a word should come back, factor by factor. */
export function weightBreakdown(state: WordState, now: number): WeightBreakdown {
  const retention = retentionAt(state, now);
  const forgettingFactor = 1 + (1 - retention);
  const overdueFactor = overdueFactorAt(state, now);
  const newWordFactor = newWordFactorOf(state);
  const effectiveWeight = combinedWeight(
    state.weight,
    forgettingFactor,
    overdueFactor,
    newWordFactor,
  );
  return { retention, forgettingFactor, overdueFactor, newWordFactor, effectiveWeight };
}

/** The `effectiveWeight` of `weightBreakdown`, without building the breakdown (for bulk weighing). */
export function effectiveWeightAt(state: WordState, now: number): number {
  return combinedWeight(
    state.weight,
    1 + (1 - retentionAt(state, now)),
    overdueFactorAt(state, now),
    newWordFactorOf(state),
  );
}

/** The interval after a correct answer, from the already updated values. */
export function nextIntervalDays(
  repetitions: number,
  stabilityDays: number,
  easeFactor: number,
  hinted: boolean,
): number {
  if (hinted) {
    if (repetitions === 1) return hintedFirstIntervalDays;
    return Math.min(maxIntervalDays, Math.max(minIntervalDays, Math.round(stabilityDays)));
  }
  if (repetitions === 1) return plainFirstIntervalDays;
  return Math.min(
    maxIntervalDays,
    Math.max(minIntervalDays, Math.round(stabilityDays * easeFactor)),
  );
}

/** How one answer changes a learning state. */
export function gradeReview<T extends WordState>(
  state: T,
  result: GradedResult,
  now: number,
): GradeResult<T> {
  const weightBefore = state.weight;
  const intervalBefore = state.intervalDays;

  if (result === "wrong") {
    const weightAfter = clamp(state.weight * wrongWeightFactor, minWeight, maxWeight);
    const nextReviewAt = now + wrongIntervalDays * dayMs;
    return {
      result,
      weightBefore,
      weightAfter,
      intervalBefore,
      intervalAfter: wrongIntervalDays,
      nextReviewAt,
      word: {
        ...state,
        attemptCount: state.attemptCount + 1,
        wrongCount: state.wrongCount + 1,
        consecutiveCorrect: 0,
        repetitions: 0,
        lastResult: "wrong",
        easeFactor: Math.max(state.easeFactor - wrongEasePenalty, minEaseFactor),
        weight: weightAfter,
        stabilityDays: Math.max(minWrongStabilityDays, state.stabilityDays * wrongStabilityFactor),
        intervalDays: wrongIntervalDays,
        lastReviewedAt: now,
        nextReviewAt,
        updatedAt: now,
      },
    };
  }

  const hinted = result === "correct_with_hint";
  const repetitions = state.repetitions + 1;
  // A hinted answer only has the floor, a plain one only the ceiling.
  const easeFactor = hinted
    ? Math.max(state.easeFactor - hintedEasePenalty, minEaseFactor)
    : Math.min(state.easeFactor + plainEaseStep, maxEaseFactor);
  const weightAfter = clamp(
    state.weight * (hinted ? hintedWeightFactor : plainWeightFactor),
    minWeight,
    maxWeight,
  );
  const stabilityDays = hinted
    ? Math.max(minHintedStabilityDays, state.stabilityDays * hintedStabilityFactor)
    : Math.max(minPlainStabilityDays, state.stabilityDays * plainStabilityFactor);
  const intervalAfter = nextIntervalDays(repetitions, stabilityDays, easeFactor, hinted);
  const nextReviewAt = now + intervalAfter * dayMs;
  return {
    result,
    weightBefore,
    weightAfter,
    intervalBefore,
    intervalAfter,
    nextReviewAt,
    word: {
      ...state,
      attemptCount: state.attemptCount + 1,
      correctCount: state.correctCount + 1,
      hintCount: hinted ? state.hintCount + 1 : state.hintCount,
      consecutiveCorrect: state.consecutiveCorrect + 1,
      repetitions,
      lastResult: result,
      easeFactor,
      weight: weightAfter,
      stabilityDays,
      intervalDays: intervalAfter,
      lastReviewedAt: now,
      nextReviewAt,
      updatedAt: now,
    },
  };
}
