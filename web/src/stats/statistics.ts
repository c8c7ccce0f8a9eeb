// The learner's figures, computed from the whole word book and the whole review history on every
// refresh: totals, today's work, the last seven days, the week's due forecast and expected
// retention, the study streak and the most often failed words. Pure functions of their inputs.
//
// Days are local calendar days, stepped by calendar date: a day runs from its local midnight to
// the next one, so a day of 23 or 25 hours at a daylight-saving change is counted whole.
// Skipped logs count nowhere; practice and dictation answers count alike.

import type { ReviewLog, Word } from "../shared/records";
import { percent } from "../word-kit/display/formats";
import { addDays, startOfDay, toDayKey } from "../shared/lib/calendar";
import { retentionAt } from "../practice/scheduler";

export interface TodayStats {
  attempts: number;
  correct: number;
  wrong: number;
  accuracy: number;
  /** Correct answers since the last wrong one, across days. */
  streak: number;
  distinctWords: number;
  dueCount: number;
  goal: number;
}

export interface DayStats {
  dayKey: string;
  label: string;
  attempts: number;
  correct: number;
  wrong: number;
}

export interface ForecastDay {
  dayKey: string;
  label: string;
  dueCount: number;
}

export interface RetentionPoint {
  dayKey: string;
  label: string;
  retention: number;
}

export interface WrongWordStat {
  wordId: string;
  word: string;
  wrongCount: number;
}

export interface Statistics {
  totalWords: number;
  totalReviews: number;
  totalCorrect: number;
  accuracy: number;
  dueCount: number;
  masteredCount: number;
  today: TodayStats;
  last7Days: DayStats[];
  dueForecast: ForecastDay[];
  retentionCurve: RetentionPoint[];
  studyStreakDays: number;
  mostWrong: WrongWordStat[];
}

type StatLog = Pick<ReviewLog, "wordId" | "result" | "reviewedAt">;
type PoolWord = Pick<Word, "nextReviewAt">;

export const deletedWordText = "已删除词条";
export const todayLabel = "今天";

const weekDays = 7;
const masteredRepetitions = 3;
const mostWrongLimit = 5;

export { percent };

const isAnswer = (log: StatLog) => log.result !== "skipped";
/** Of the answers, every one but a wrong one is correct ("correct" and "correct_with_hint"). */
const isWrong = (log: StatLog) => log.result === "wrong";

/** How much of the daily goal the day's answers fill, as a whole percent up to 100. */
export function goalPercent(attempts: number, goal: number): number {
  return Math.min(100, percent(attempts, Math.max(1, goal)));
}

/** Month and day without leading zeros, such as 3/7. */
export function dayLabel(dayStart: number): string {
  const date = new Date(dayStart);
  return `${date.getMonth() + 1}/${date.getDate()}`;
}

/** The starts of `count` consecutive local days from the day of `from`, and the end of the last. */
function dayBounds(from: number, count: number): number[] {
  return Array.from({ length: count + 1 }, (_, i) => addDays(from, i));
}

function countDue(pool: readonly PoolWord[], now: number): number {
  let due = 0;
  for (const word of pool) if (word.nextReviewAt <= now) due += 1;
  return due;
}

/** The number of correct answers since the last wrong answer, newest first, across days. */
export function answerStreak(logs: readonly StatLog[]): number {
  // Newest first, with logs of the same time in the order of the list, the first wrong answer
  // is the latest one, and of several at that time the first in the list. The streak is every
  // answer before it in that order; found without sorting the whole history.
  let wrongAt = -Infinity;
  let wrongIndex = -1;
  logs.forEach((log, index) => {
    if (isWrong(log) && log.reviewedAt > wrongAt) {
      wrongAt = log.reviewedAt;
      wrongIndex = index;
    }
  });
  let streak = 0;
  logs.forEach((log, index) => {
    if (!isAnswer(log) || isWrong(log)) return;
    if (log.reviewedAt > wrongAt || (log.reviewedAt === wrongAt && index < wrongIndex)) {
      streak += 1;
    }
  });
  return streak;
}

export function buildTodayStats(
  logs: readonly StatLog[],
  pool: readonly PoolWord[],
  now: number,
  goal: number,
): TodayStats {
  const start = startOfDay(now);
  const end = addDays(now, 1);
  let attempts = 0;
  let correct = 0;
  const words = new Set<string>();
  for (const log of logs) {
    if (!isAnswer(log) || log.reviewedAt < start || log.reviewedAt >= end) continue;
    attempts += 1;
    if (!isWrong(log)) correct += 1;
    words.add(log.wordId);
  }
  return {
    attempts,
    correct,
    wrong: attempts - correct,
    accuracy: percent(correct, attempts),
    streak: answerStreak(logs),
    distinctWords: words.size,
    dueCount: countDue(pool, now),
    goal,
  };
}

/** The seven days ending today, oldest first, with their answers counted. */
export function buildLastSevenDays(logs: readonly StatLog[], now: number): DayStats[] {
  const bounds = dayBounds(addDays(now, 1 - weekDays), weekDays);
  const first = bounds[0]!;
  const last = bounds[weekDays]!;
  const days: DayStats[] = bounds.slice(0, weekDays).map((start) => ({
    dayKey: toDayKey(start),
    label: dayLabel(start),
    attempts: 0,
    correct: 0,
    wrong: 0,
  }));
  for (const log of logs) {
    const at = log.reviewedAt;
    if (!isAnswer(log) || !(at >= first && at < last)) continue;
    let i = weekDays - 1;
    while (at < bounds[i]!) i -= 1;
    const day = days[i]!;
    day.attempts += 1;
    if (isWrong(log)) day.wrong += 1;
    else day.correct += 1;
  }
  return days;
}

/** Words coming due on today and the next six days; today's entry also holds every overdue word. */
export function buildDueForecast(
  pool: readonly PoolWord[],
  now: number,
  days = weekDays,
): ForecastDay[] {
  const bounds = dayBounds(now, days);
  const counts = new Array<number>(days).fill(0);
  for (const { nextReviewAt: at } of pool) {
    if (!(at < bounds[days]!)) continue;
    let i = 0;
    while (at >= bounds[i + 1]!) i += 1;
    counts[i]! += 1;
  }
  return counts.map((dueCount, i) => ({
    dayKey: toDayKey(bounds[i]!),
    label: i === 0 ? todayLabel : dayLabel(bounds[i]!),
    dueCount,
  }));
}

/**
 * The mean expected retention of the reviewed pool words: now for today, at midday for the
 * following days, assuming no review in between. Empty when no pool word was ever reviewed.
 */
export function buildRetentionCurve(
  pool: readonly Word[],
  now: number,
  days = weekDays,
): RetentionPoint[] {
  const reviewed = pool.filter((word) => word.lastReviewedAt !== null);
  if (reviewed.length === 0) return [];
  const bounds = dayBounds(now, days);
  return bounds.slice(0, days).map((start, i) => {
    const at = i === 0 ? now : start + (bounds[i + 1]! - start) / 2;
    let sum = 0;
    for (const word of reviewed) sum += retentionAt(word, at);
    return {
      dayKey: toDayKey(start),
      label: i === 0 ? todayLabel : dayLabel(start),
      retention: Math.round((sum / reviewed.length) * 100),
    };
  });
}

/** The day keys of the answers. Logs arrive in time order, so one day's key serves a whole run. */
function answerDayKeys(logs: readonly StatLog[]): Set<string> {
  const keys = new Set<string>();
  let start = Infinity;
  let end = -Infinity;
  let key = "";
  for (const log of logs) {
    if (!isAnswer(log)) continue;
    const at = log.reviewedAt;
    if (!(at >= start && at < end)) {
      start = startOfDay(at);
      end = addDays(at, 1);
      key = toDayKey(at);
      keys.add(key);
    }
  }
  return keys;
}

/** Consecutive days with answers, ending today or, when today has none yet, yesterday. */
export function countStudyStreak(logs: readonly StatLog[], now: number): number {
  const days = answerDayKeys(logs);
  if (days.size === 0) return 0;
  let cursor = startOfDay(now);
  if (!days.has(toDayKey(cursor))) cursor = addDays(cursor, -1);
  let streak = 0;
  while (days.has(toDayKey(cursor))) {
    streak += 1;
    cursor = addDays(cursor, -1);
  }
  return streak;
}

const collator = new Intl.Collator();

/** The words with the most wrong answers of all time, ties by their text. */
export function mostWrongWords(
  logs: readonly StatLog[],
  words: readonly Pick<Word, "id" | "word">[],
  limit = mostWrongLimit,
): WrongWordStat[] {
  const counts = new Map<string, number>();
  for (const log of logs) {
    if (isWrong(log)) counts.set(log.wordId, (counts.get(log.wordId) ?? 0) + 1);
  }
  if (counts.size === 0) return [];
  const texts = new Map<string, string>();
  for (const word of words)
    if (counts.has(word.id) && !texts.has(word.id)) texts.set(word.id, word.word);
  return Array.from(counts, ([wordId, wrongCount]) => ({
    wordId,
    word: texts.get(wordId) ?? deletedWordText,
    wrongCount,
  }))
    .sort((a, b) => b.wrongCount - a.wrongCount || collator.compare(a.word, b.word))
    .slice(0, limit);
}

/**
 * Every figure of the statistics: due figures and the retention curve over the pool (the
 * practice pool; all words when none is given), the rest over all words and all logs.
 */
export function computeStatistics(
  words: readonly Word[],
  logs: readonly ReviewLog[],
  now: number,
  dailyGoal: number,
  pool: readonly Word[] = words,
): Statistics {
  let totalReviews = 0;
  let totalCorrect = 0;
  for (const log of logs) {
    if (!isAnswer(log)) continue;
    totalReviews += 1;
    if (!isWrong(log)) totalCorrect += 1;
  }
  let masteredCount = 0;
  for (const word of words) if (word.repetitions >= masteredRepetitions) masteredCount += 1;
  const today = buildTodayStats(logs, pool, now, dailyGoal);
  return {
    totalWords: words.length,
    totalReviews,
    totalCorrect,
    accuracy: percent(totalCorrect, totalReviews),
    dueCount: today.dueCount,
    masteredCount,
    today,
    last7Days: buildLastSevenDays(logs, now),
    dueForecast: buildDueForecast(pool, now),
    retentionCurve: buildRetentionCurve(pool, now),
    studyStreakDays: countStudyStreak(logs, now),
    mostWrong: mostWrongWords(logs, words),
  };
}
