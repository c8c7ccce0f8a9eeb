import {
  buildNewWord,
  initialWordState,
  stateFields,
  withLearningState,
  type Word,
  type WordGroup,
} from "../shared/records";
import { applyGradedState, inPool, modeState, modeView, poolWords } from "../word-kit/pools";
import { gradeReview } from "./scheduler";
import { filterByMode, poolKind, studyModes } from "./study-modes";

const T = Date.UTC(2024, 4, 1);

function word(id: string, changes: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: id, meanings: ["义"] }, T, id), ...changes };
}

const group = (id: string, enabled: boolean): WordGroup => ({
  id,
  name: id,
  enabled,
  createdAt: T,
  updatedAt: T,
});

describe("pools", () => {
  const groups = [group("g_on", true), group("g_paused", false)];
  const words = [
    word("loose"),
    word("blank-group", { groupId: "" }),
    word("in-on", { groupId: "g_on" }),
    word("in-paused", { groupId: "g_paused" }),
    word("in-deleted", { groupId: "g_gone" }),
    word("practice-off", { enabled: false }),
    word("dictation-off", { dictationEnabled: false }),
    word("paused-and-off", { groupId: "g_paused", enabled: false }),
  ];

  it.each([
    ["practice", ["loose", "blank-group", "in-on", "in-deleted", "dictation-off"]],
    ["dictation", ["loose", "blank-group", "in-on", "in-deleted", "practice-off"]],
  ] as const)("the %s pool admits its switch, open groups and deleted groups", (kind, ids) => {
    expect(poolWords(words, groups, kind).map((w) => w.id)).toEqual(ids);
    expect(words.filter((w) => inPool(w, groups, kind)).map((w) => w.id)).toEqual(ids);
  });

  it("takes the practice pool by default and treats an empty group list as all groups deleted", () => {
    expect(poolWords(words, groups)).toEqual(poolWords(words, groups, "practice"));
    expect(inPool(words[3]!, [])).toBe(true);
    expect(poolWords(words, []).map((w) => w.id)).not.toContain("practice-off");
  });
});

describe("filterByMode", () => {
  const words = [
    word("due", { nextReviewAt: T, category: "动物" }),
    word("later", { nextReviewAt: T + 1, wrongCount: 2, category: "动物" }),
    word("failed", { nextReviewAt: T - 1, wrongCount: 1, category: "食物" }),
    word("dictation-failed", {
      nextReviewAt: T + 1,
      dictationState: { ...initialWordState(T), wrongCount: 4 },
    }),
  ];

  // filter -> ids, in input order
  it.each<[Parameters<typeof filterByMode>[1], string[]]>([
    [{ mode: "all", now: T }, ["due", "later", "failed", "dictation-failed"]],
    [{ mode: "dictation", now: T }, ["due", "later", "failed", "dictation-failed"]],
    [{ mode: "due", now: T }, ["due", "failed"]],
    [{ mode: "wrong", now: T }, ["later", "failed"]],
    [{ mode: "category", category: "动物", now: T }, ["due", "later"]],
    [{ mode: "category", category: "动", now: T }, []],
    [{ mode: "category", category: "", now: T }, ["due", "later", "failed", "dictation-failed"]],
    [{ mode: "all", now: T, wordIds: [] }, []],
    [{ mode: "due", now: T, wordIds: ["failed", "later", "nope"] }, ["later", "failed"]],
  ])("%j asks %j", (filter, ids) => {
    expect(filterByMode(words, filter).map((w) => w.id)).toEqual(ids);
  });

  it("draws dictation sessions from the dictation pool and all others from practice", () => {
    expect(studyModes.map(poolKind)).toEqual([
      "practice",
      "practice",
      "dictation",
      "practice",
      "practice",
    ]);
  });
});

describe("learning state of a pool kind", () => {
  const base = word("apple", { weight: 1.5, wrongCount: 1 });
  base.dictationState = { ...initialWordState(T), weight: 6, wrongCount: 3, repetitions: 2 };

  it("reads the flat state in practice and the dictation state in dictation", () => {
    expect(modeState(base, "practice")).toBe(base);
    expect(modeState(base, "dictation")).toBe(base.dictationState);
    expect(modeView(base, "practice")).toBe(base);
    const view = modeView(base, "dictation");
    expect(view).toMatchObject({
      id: "apple",
      word: "apple",
      meanings: ["义"],
      weight: 6,
      wrongCount: 3,
    });
    expect(stateFields(view)).toEqual(base.dictationState);
  });

  it("lists the 13 state fields in record order and nothing else", () => {
    expect(Object.keys(stateFields(base))).toEqual([
      "weight",
      "stabilityDays",
      "intervalDays",
      "easeFactor",
      "repetitions",
      "consecutiveCorrect",
      "attemptCount",
      "correctCount",
      "wrongCount",
      "hintCount",
      "lastReviewedAt",
      "lastResult",
      "nextReviewAt",
    ]);
  });

  it("changes only the dictation state and the change time after a dictation answer", () => {
    const now = T + 5000;
    const graded = gradeReview(modeView(base, "dictation"), "wrong", now).word;
    const stored = applyGradedState(base, graded, "dictation");
    expect(stored).toEqual({
      ...base,
      updatedAt: now,
      dictationState: stateFields(graded),
    });
    expect(stored.dictationState).toMatchObject({ weight: 8, wrongCount: 4, repetitions: 0 });
    expect(stored.weight).toBe(1.5);
  });

  it("stores the graded word itself after a practice answer", () => {
    const graded = gradeReview(base, "correct", T).word;
    expect(applyGradedState(base, graded, "practice")).toBe(graded);
    expect(graded.dictationState).toEqual(base.dictationState);
  });
});

describe("withLearningState", () => {
  it("keeps an edit made while the card showed and takes only progress from the answer", () => {
    const drawn = word("colour");
    const edited = {
      ...drawn,
      word: "color",
      mark: "starred" as const,
      groupId: "g_1",
      enabled: false,
    };
    // The answered copy has a dictation answer and then a practice answer behind it.
    const afterDictation = applyGradedState(
      drawn,
      gradeReview(modeView(drawn, "dictation"), "correct", T + 9).word,
      "dictation",
    );
    const answered = gradeReview(afterDictation, "wrong", T + 10).word;
    const stored = withLearningState(edited, answered);
    expect(stored).toMatchObject({
      word: "color",
      mark: "starred",
      groupId: "g_1",
      enabled: false,
      createdAt: T,
      weight: expect.closeTo(6.6, 9) as number,
      wrongCount: 1,
      lastResult: "wrong",
      nextReviewAt: T + 10 + 600_000,
      updatedAt: T + 10,
    });
    expect(stored.dictationState).toMatchObject({ repetitions: 1, lastResult: "correct" });
  });
});
