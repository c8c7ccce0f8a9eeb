// One practice or dictation session: the card on the desk, what the learner types, the grading
// and the session's counters. Every action that records something asks the gateway first and
// changes the session only after the call has succeeded, so a failure leaves the card where it was.
// An answer is judged against the card as shown, but graded over the word as stored when it is
// written (the gateway runs the grading step there), so an answer given on an older copy of the
// card, in a tab that has not seen a later answer, reset or restore, counts over what is stored.

import { create } from "zustand";
import {
  gateway,
  writeWatch,
  type RecordedReview,
  type ReviewEntry,
  type ReviewStep,
  type WriteMark,
} from "../shared/gateway";
import { errorMessage } from "../shared/lib/error-message";
import type { RandomSource } from "../shared/lib/random";
import {
  createId,
  withLearningState,
  type PoolKind,
  type ReviewLog,
  type Word,
  type WordGroup,
} from "../shared/records";
import { settingsStore } from "../settings/settings-store";
import { wordBookStore } from "../wordbook/wordbook-store";
import { effectPlayer } from "../sound/effect-player";
import { speechService } from "../sound/speech-service";
import { evaluateAnswer, type AnswerEvaluation } from "./answer";
import { pickWithCooldown } from "./draw";
import { revealExtraLetter } from "./hints";
import { applyGradedState, modeState, modeView, poolWords } from "../word-kit/pools";
import { buildQuestion, type Question } from "./question";
import { gradeReview, type GradeResult } from "./scheduler";
import { filterByMode, poolKind, type StudyMode } from "./study-modes";

export type PracticePhase =
  "idle" | "loading" | "answering" | "correct" | "wrong" | "skipped" | "completed";

export interface WrongWordEntry {
  id: string;
  /** The English text. */
  word: string;
}

/** The word and the counters just before the last answer, for a typo undo. */
export interface PreReview {
  /** The word as stored just before the answer. */
  word: Word;
  answeredCount: number;
  correctCount: number;
  wrongCount: number;
  streak: number;
}

export interface PracticeSession {
  mode: StudyMode;
  category: string;
  phase: PracticePhase;
  /** Cards drawn in this session. */
  questionNumber: number;
  /** The word asked; after an answer, the word as stored. */
  currentWord: Word | null;
  currentQuestion: Question | null;
  answer: string;
  /** An extra letter was revealed on this card. */
  hintUsed: boolean;
  /** The last three distinct words drawn, oldest first. */
  recentWordIds: string[];
  /** The fixed word list of a "wrong" session. */
  sessionWordIds: string[] | null;
  sessionInitialized: boolean;
  /** Words already asked in a "wrong" session. */
  seenWordIds: string[];
  sessionWrongWords: WrongWordEntry[];
  answeredCount: number;
  correctCount: number;
  wrongCount: number;
  streak: number;
  lastEvaluation: AnswerEvaluation | null;
  lastApplication: GradeResult<Word> | null;
  lastLog: ReviewLog | null;
  preReview: PreReview | null;
  error: string | null;
  emptyReason: string | null;
}

export interface PracticeActions {
  startSession: (mode: StudyMode, category?: string, wordIds?: string[]) => Promise<void>;
  /** Never fails: a failed fetch ends in phase "completed" with the message in `error`. */
  loadNextQuestion: () => Promise<void>;
  setAnswer: (text: string) => void;
  submitAnswer: () => Promise<boolean>;
  giveUp: () => Promise<boolean>;
  markAsSlip: () => Promise<boolean>;
  retry: () => void;
  skipQuestion: () => Promise<void>;
  requestExtraHint: () => boolean;
  reset: () => void;
}

export type PracticeState = PracticeSession & PracticeActions;

export const practiceTexts = {
  blankAnswer: "请先输入答案再提交。",
  saveFailed: "答案保存失败，请重试。",
  undoFailed: "撤销失败，请重试。",
  skipFailed: "跳过失败，请重试。",
  loadFailed: "题目加载失败",
  noWrongWords: "当前没有可重练的错题。等练习中出现答错的单词，这里会自动收集。",
  emptyBook: "词库还是空的。请先添加单词，或到设置中恢复初始词库。",
  emptyDictationPool:
    "听写池还没有选中单词。请到词库切换到听写池，勾选要听写的单词，或启用所在分组。",
  emptyPracticePool: "所有单词都已取消勾选。请到词库勾选要练习的单词，或启用所在分组。",
  nothingDue: "暂时没有到期单词。可以先进行全部练习，或稍后再来。",
  emptyCategory: "当前分类下没有可练习的单词。",
} as const;

const recentLimit = 3;

/** The session's values before anything has happened; `mode` and `category` are the caller's. */
function initialSession(mode: StudyMode, category: string): PracticeSession {
  return {
    mode,
    category,
    phase: "idle",
    questionNumber: 0,
    currentWord: null,
    currentQuestion: null,
    answer: "",
    hintUsed: false,
    recentWordIds: [],
    sessionWordIds: null,
    sessionInitialized: false,
    seenWordIds: [],
    sessionWrongWords: [],
    answeredCount: 0,
    correctCount: 0,
    wrongCount: 0,
    streak: 0,
    lastEvaluation: null,
    lastApplication: null,
    lastLog: null,
    preReview: null,
    error: null,
    emptyReason: null,
  };
}

/** The log of one graded answer. */
export function buildReviewLog(
  graded: GradeResult<Word>,
  evaluation: AnswerEvaluation,
  typed: string,
  hinted: boolean,
  now: number,
  id: string = createId("log_"),
): ReviewLog {
  return {
    id,
    wordId: graded.word.id,
    result: evaluation.result,
    hintUsed: hinted,
    answerText: typed.trim(),
    expectedAnswer: evaluation.expectedAnswer,
    weightBefore: graded.weightBefore,
    weightAfter: graded.weightAfter,
    intervalBefore: graded.intervalBefore,
    intervalAfter: graded.intervalAfter,
    reviewedAt: now,
  };
}

/** The log of a skip, from the mode view of a word: weight and interval stay as they are. */
export function buildSkipLog(state: Word, now: number, id: string = createId("log_")): ReviewLog {
  return {
    id,
    wordId: state.id,
    result: "skipped",
    hintUsed: false,
    answerText: "",
    expectedAnswer: state.word,
    weightBefore: state.weight,
    weightAfter: state.weight,
    intervalBefore: state.intervalDays,
    intervalAfter: state.intervalDays,
    reviewedAt: now,
  };
}

/** What an answer stores, with the graded result the feedback shows. */
export interface AnswerEntry extends ReviewEntry {
  graded: GradeResult<Word>;
}

/**
 * An answer typed on `card`: judged against the card as the learner saw it, and the step that
 * grades it over the learning state of the kind as stored when the answer is written.
 */
export function answerStep(
  card: Word,
  typed: string,
  hinted: boolean,
  kind: PoolKind,
  now: number,
): { evaluation: AnswerEvaluation; step: ReviewStep<AnswerEntry> } {
  const evaluation = evaluateAnswer(card, typed, hinted);
  // One log id, however often the store runs the step.
  const logId = createId("log_");
  const step = (stored: Word): AnswerEntry => {
    const graded = gradeReview(modeView(stored, kind), evaluation.result, now);
    return {
      word: applyGradedState(stored, graded.word, kind),
      log: buildReviewLog(graded, evaluation, typed, hinted, now, logId),
      graded,
    };
  };
  return { evaluation, step };
}

/** The step of a skip: the stored word stays as it is, and the log reads its state of the kind. */
export function skipStep(kind: PoolKind, now: number): ReviewStep<ReviewEntry> {
  const logId = createId("log_");
  return (stored) => ({ word: stored, log: buildSkipLog(modeView(stored, kind), now, logId) });
}

/** The latest distinct picks, oldest first, at most three. */
export function pushRecent(recentWordIds: readonly string[], id: string): string[] {
  return [...recentWordIds.filter((entry) => entry !== id), id].slice(-recentLimit);
}

export function upsertWrongWord(
  entries: readonly WrongWordEntry[],
  word: Pick<Word, "id" | "word">,
): WrongWordEntry[] {
  const entry = { id: word.id, word: word.word };
  return entries.some((existing) => existing.id === word.id)
    ? entries.map((existing) => (existing.id === word.id ? entry : existing))
    : [...entries, entry];
}

/** Why no card can be drawn, by the first rule that applies (null: a wrong-words list is done). */
function emptyReasonFor(
  mode: StudyMode,
  sessionWordIds: readonly string[],
  wordCount: number,
  poolSize: number,
): string | null {
  if (mode === "wrong") return sessionWordIds.length > 0 ? null : practiceTexts.noWrongWords;
  if (wordCount === 0) return practiceTexts.emptyBook;
  if (poolSize === 0) {
    return poolKind(mode) === "dictation"
      ? practiceTexts.emptyDictationPool
      : practiceTexts.emptyPracticePool;
  }
  if (mode === "due") return practiceTexts.nothingDue;
  return practiceTexts.emptyCategory;
}

// Read at call time, so a test may replace the platform source.
const platformRandom: RandomSource = () => Math.random();

// Raised by `startSession` and `reset`: a card fetched, or an answer, skip or typo undo saved,
// for an earlier session shows nothing in the current one.
let sessionGeneration = 0;

type CardData = [Word[], WordGroup[]];

const readCardData = (): Promise<CardData> =>
  Promise.all([gateway.listWords(), gateway.listGroups()]);

/**
 * The words and groups read for the next card as soon as an answer is stored, while the learner
 * reads the feedback. The next card uses them only when no write has gone through the gateway
 * since the read began, so the card is the one a fresh read would give; otherwise it reads again.
 */
interface EarlyRead {
  generation: number;
  mark: WriteMark;
  data: Promise<CardData>;
}
let earlyRead: EarlyRead | null = null;

function startEarlyRead(): void {
  const mark = writeWatch.mark();
  if (mark === null) {
    earlyRead = null;
    return;
  }
  markCardStep("early");
  const data = readCardData();
  // A failed early read is only a missed head start: the card reads again.
  data.catch(() => {});
  earlyRead = { generation: sessionGeneration, mark, data };
}

/** The early read when it still shows what a fresh read would, else a fresh read. */
function cardData(): Promise<CardData> {
  const early = earlyRead;
  earlyRead = null;
  if (early && early.generation === sessionGeneration && writeWatch.unchangedSince(early.mark)) {
    return early.data.catch(readCardData);
  }
  return readCardData();
}

/** Marks a step of drawing a card on the page's performance timeline (the benchmark reads them). */
function markCardStep(step: "early" | "start" | "data" | "drawn"): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  const name = `quillpad:next-card:${step}`;
  performance.clearMarks(name);
  performance.mark(name);
}

export const practiceStore = create<PracticeState>()((set, get) => {
  /** Grades the card with `typed` and records it; shared by a typed answer and a give-up. */
  const recordAnswer = async (typed: string): Promise<boolean> => {
    const session = get();
    const card = session.currentWord;
    if (!card) return false;
    const now = Date.now();
    const kind: PoolKind = poolKind(session.mode);
    const { evaluation, step } = answerStep(card, typed, session.hintUsed, kind, now);
    const generation = sessionGeneration;
    let recorded: RecordedReview<AnswerEntry>;
    try {
      recorded = await gateway.recordReview(card, step);
    } catch (failure) {
      if (generation !== sessionGeneration) return false;
      set({ error: errorMessage(failure, practiceTexts.saveFailed) });
      return false;
    }
    // The answer is stored whatever happened meanwhile, so the word book's copy takes it; a
    // session started or reset while it was saved shows nothing of it.
    wordBookStore.getState().takeLearningState(recorded.word);
    if (generation !== sessionGeneration) return false;
    startEarlyRead();
    const pre: PreReview = {
      word: recorded.before,
      answeredCount: session.answeredCount,
      correctCount: session.correctCount,
      wrongCount: session.wrongCount,
      streak: session.streak,
    };
    const ok = evaluation.result !== "wrong";
    set((state) => ({
      phase: ok ? "correct" : "wrong",
      currentWord: recorded.word,
      answer: typed,
      lastEvaluation: evaluation,
      lastApplication: recorded.graded,
      lastLog: recorded.log,
      preReview: pre,
      sessionWrongWords: ok
        ? state.sessionWrongWords
        : upsertWrongWord(state.sessionWrongWords, recorded.word),
      answeredCount: state.answeredCount + 1,
      correctCount: state.correctCount + (ok ? 1 : 0),
      wrongCount: state.wrongCount + (ok ? 0 : 1),
      streak: ok ? state.streak + 1 : 0,
    }));
    void (ok ? effectPlayer.playCorrect() : effectPlayer.playWrong());
    return true;
  };

  const canAnswer = (): boolean => {
    const { phase, currentWord, currentQuestion } = get();
    return phase === "answering" && currentWord !== null && currentQuestion !== null;
  };

  return {
    ...initialSession("all", ""),

    startSession: async (mode, category = "", wordIds) => {
      speechService.stop();
      sessionGeneration += 1;
      earlyRead = null;
      set({
        ...initialSession(mode, category),
        phase: "loading",
        sessionWordIds: wordIds ? [...wordIds] : null,
        sessionInitialized: wordIds !== undefined,
      });
      await get().loadNextQuestion();
    },

    loadNextQuestion: async () => {
      const generation = sessionGeneration;
      speechService.stop();
      markCardStep("start");
      set({ phase: "loading", error: null, answer: "", hintUsed: false, preReview: null });
      try {
        const [words, groups] = await cardData();
        if (generation !== sessionGeneration) return;
        markCardStep("data");
        const now = Date.now();
        const { mode, category, recentWordIds, seenWordIds } = get();
        let { sessionWordIds, sessionInitialized } = get();
        const kind = poolKind(mode);
        const pool = poolWords(words, groups, kind);

        if (mode === "wrong" && !sessionInitialized) {
          sessionWordIds = filterByMode(pool, { mode: "wrong", now }).map((word) => word.id);
          sessionInitialized = true;
          set({ sessionWordIds, sessionInitialized });
        }

        const wrongList = mode === "wrong" ? (sessionWordIds ?? []) : null;
        let candidates = filterByMode(pool, { mode, category, now, wordIds: wrongList });
        if (wrongList) {
          const seen = new Set(seenWordIds);
          candidates = candidates.filter((word) => !seen.has(word.id));
        }

        const random = platformRandom;
        const pick = pickWithCooldown(candidates, {
          now,
          recentWordIds,
          random,
          stateOf: (word) => modeState(word, kind),
        });
        if (!pick) {
          set({
            phase: "completed",
            currentWord: null,
            currentQuestion: null,
            emptyReason: emptyReasonFor(mode, wrongList ?? [], words.length, pool.length),
          });
          return;
        }

        const word = pick.word;
        const question = buildQuestion(word, {
          now,
          hintsEnabled: settingsStore.getState().settings.hintEnabled,
          random,
        });
        set((state) => ({
          phase: "answering",
          questionNumber: state.questionNumber + 1,
          currentWord: word,
          currentQuestion: question,
          answer: "",
          hintUsed: false,
          recentWordIds: pushRecent(state.recentWordIds, word.id),
          seenWordIds: mode === "wrong" ? [...state.seenWordIds, word.id] : state.seenWordIds,
          lastEvaluation: null,
          lastApplication: null,
          lastLog: null,
          preReview: null,
          error: null,
          emptyReason: null,
        }));
        markCardStep("drawn");
      } catch (failure) {
        if (generation !== sessionGeneration) return;
        set({ phase: "completed", error: errorMessage(failure, practiceTexts.loadFailed) });
      }
    },

    setAnswer: (text) => set({ answer: text }),

    submitAnswer: async () => {
      if (!canAnswer()) return false;
      const typed = get().answer.trim();
      if (typed === "") {
        set({ error: practiceTexts.blankAnswer });
        return false;
      }
      set({ error: null });
      return recordAnswer(typed);
    },

    giveUp: async () => {
      if (!canAnswer()) return false;
      set({ error: null });
      return recordAnswer("");
    },

    markAsSlip: async () => {
      const { phase, preReview, lastLog, currentWord, mode } = get();
      if (
        phase !== "wrong" ||
        !preReview ||
        !lastLog ||
        !currentWord ||
        lastLog.result !== "wrong" ||
        lastLog.answerText === ""
      ) {
        return false;
      }
      speechService.stop();
      const now = Date.now();
      const before = preReview.word;
      const skipLog = buildSkipLog(modeView(before, poolKind(mode)), now);
      const generation = sessionGeneration;
      try {
        // Refused when the stored learning state is no longer the one this answer stored: an
        // answer, reset or restore made since stays, and the card stays in its wrong state.
        await gateway.takeBackReview(lastLog.id, currentWord, before, skipLog);
      } catch (failure) {
        if (generation !== sessionGeneration) return false;
        set({ error: errorMessage(failure, practiceTexts.undoFailed) });
        return false;
      }
      const restored = withLearningState(currentWord, before);
      wordBookStore.getState().takeLearningState(restored);
      if (generation !== sessionGeneration) return false;
      set((state) => ({
        phase: "skipped",
        currentWord: restored,
        lastEvaluation: null,
        lastApplication: null,
        lastLog: skipLog,
        sessionWrongWords: state.sessionWrongWords.filter((entry) => entry.id !== before.id),
        answeredCount: preReview.answeredCount,
        correctCount: preReview.correctCount,
        wrongCount: preReview.wrongCount,
        streak: preReview.streak,
        error: null,
      }));
      return true;
    },

    retry: () => {
      if (get().phase !== "wrong") return;
      speechService.stop();
      set({
        phase: "answering",
        answer: "",
        error: null,
        lastEvaluation: null,
        lastApplication: null,
        lastLog: null,
      });
    },

    skipQuestion: async () => {
      const { phase, currentWord, currentQuestion, mode } = get();
      if (!currentWord || !currentQuestion || phase === "loading" || phase === "completed") return;
      speechService.stop();
      const generation = sessionGeneration;
      try {
        await gateway.recordReview(currentWord, skipStep(poolKind(mode), Date.now()));
      } catch (failure) {
        if (generation !== sessionGeneration) return;
        set({ error: errorMessage(failure, practiceTexts.skipFailed) });
        return;
      }
      // A session started meanwhile draws its own first card.
      if (generation !== sessionGeneration) return;
      await get().loadNextQuestion();
    },

    requestExtraHint: () => {
      const { currentWord, currentQuestion } = get();
      if (!canAnswer() || !currentWord || !currentQuestion) return false;
      if (!settingsStore.getState().settings.hintEnabled) return false;
      const view = revealExtraLetter(
        currentWord.word,
        currentQuestion.revealedIndexes,
        platformRandom,
      );
      if (!view) return false;
      set({
        hintUsed: true,
        currentQuestion: {
          ...currentQuestion,
          displayChars: view.displayChars,
          revealedIndexes: view.revealedIndexes,
          maskedWord: view.maskedWord,
        },
      });
      void effectPlayer.playSubmit();
      return true;
    },

    reset: () => {
      speechService.stop();
      sessionGeneration += 1;
      earlyRead = null;
      const { mode, category } = get();
      set(initialSession(mode, category));
    },
  };
});

/** The same store, under a hook's name for components. */
export const usePracticeStore = practiceStore;
