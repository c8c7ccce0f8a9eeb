import {
  applyWordEdit,
  buildNewWord,
  createId,
  initialWordState,
  normalizeText,
  sanitizeWordState,
  type WordInput,
} from "./records";

const now = 1_700_000_000_000;

describe("normalizeText", () => {
  it.each([
    ["quotes, ideographic space and outer blanks", "  Don\u2019t\u3000Stop ", "don't stop"],
    ["left quote and modifier apostrophe", "\u2018rock\u02bcn\u2019", "'rock'n'"],
    ["hyphen and dash range", "e\u2010mail \u2013 co\u2015op", "e-mail - co-op"],
    ["minus sign", "x\u2212y", "x-y"],
    [
      "compatibility forms fold before the replacements",
      "it\uff07s a non\u2011stop",
      "it's a non-stop",
    ],
    ["full-width capitals", "\uff28\uff25\uff2c\uff2c\uff2f", "hello"],
    ["no-break space, BOM, tabs and line breaks", "a\u00a0\ufeffb\t\n\r\nc\u0085d", "a b c d"],
    ["locale-free lower-casing", "ISTANBUL Ünïcode", "istanbul ünïcode"],
  ])("%s", (_case, input, expected) => {
    expect(normalizeText(input)).toBe(expected);
  });
});

describe("sanitizeWordState", () => {
  const fallback = 42_000;

  it.each([null, undefined, "state", 7, [1, 2, 3]])("gives the fresh state for %j", (value) => {
    expect(sanitizeWordState(value, fallback)).toEqual(initialWordState(fallback));
  });

  it("repairs each field on its own and leaves the others fresh", () => {
    expect(sanitizeWordState({ weight: 20 }, fallback)).toEqual({
      ...initialWordState(fallback),
      weight: 8,
      lastReviewedAt: fallback,
    });
  });

  it("clamps the reals, rounds the counters and keeps valid times", () => {
    const state = sanitizeWordState(
      {
        weight: 0.1,
        stabilityDays: 0.01,
        intervalDays: -4,
        easeFactor: 9,
        repetitions: -3,
        consecutiveCorrect: 0.5,
        attemptCount: 2.5,
        correctCount: 2.4,
        wrongCount: Number.NaN,
        hintCount: 1.5,
        lastReviewedAt: null,
        lastResult: "correct_with_hint",
        nextReviewAt: 0,
      },
      fallback,
    );
    expect(state).toEqual({
      weight: 0.25,
      stabilityDays: 0.05,
      intervalDays: 0,
      easeFactor: 2.8,
      repetitions: 0,
      consecutiveCorrect: 1,
      attemptCount: 3,
      correctCount: 2,
      wrongCount: 0,
      hintCount: 2,
      lastReviewedAt: null,
      lastResult: "correct_with_hint",
      nextReviewAt: 0,
    });
  });

  it("replaces values of the wrong type by the fresh value or the fallback", () => {
    const state = sanitizeWordState(
      {
        weight: "5",
        easeFactor: Infinity,
        lastReviewedAt: "yesterday",
        lastResult: "CORRECT",
        nextReviewAt: -Infinity,
      },
      fallback,
    );
    expect(state).toMatchObject({
      weight: 3,
      easeFactor: 2.5,
      lastReviewedAt: fallback,
      lastResult: null,
      nextReviewAt: fallback,
    });
  });
});

describe("createId", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("uses a version-4 UUID when the crypto facility offers one", () => {
    const id = createId("g_");
    expect(id).toMatch(/^g_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(createId("g_")).not.toBe(id);
    expect(createId()).toHaveLength(36);
  });

  it("falls back on time, a running counter and random characters", () => {
    vi.stubGlobal("crypto", {});
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    const first = createId("w_");
    const second = createId("w_");
    const time = (1_700_000_000_000).toString(36);
    const [, firstCount] = /^w_[0-9a-z]+-([0-9a-z]+)-i$/.exec(first) ?? [];
    expect(first.startsWith(`w_${time}-`)).toBe(true);
    expect(first.endsWith("-i")).toBe(true); // 0.5 is 0.i in base 36
    expect(second).toBe(`w_${time}-${(parseInt(firstCount ?? "", 36) + 1).toString(36)}-i`);
  });

  it("takes at most six random characters", () => {
    vi.stubGlobal("crypto", undefined);
    vi.spyOn(Math, "random").mockReturnValue(0.123456789);
    expect(createId("q_").split("-").at(-1)).toMatch(/^[0-9a-z]{6}$/);
  });
});

describe("buildNewWord", () => {
  const input: WordInput = {
    word: "  Ice   Cream ",
    meanings: [" 冰淇淋 ", "  ", "雪糕"],
    acceptedAnswers: ["  ice  cream", " ", "icecream"],
    phonetic: "  ",
    exampleSentence: " I like ice cream. ",
    category: "   ",
    tags: [" food ", ""],
  };

  it("cleans the input and fills every field", () => {
    const word = buildNewWord(input, now, "w_fixed");
    expect(word).toEqual({
      id: "w_fixed",
      word: "Ice Cream",
      normalizedWord: "ice cream",
      meanings: ["冰淇淋", "雪糕"],
      acceptedAnswers: ["ice cream", "icecream"],
      phonetic: null,
      exampleSentence: "I like ice cream.",
      notes: null,
      category: "核心词汇",
      tags: ["food"],
      difficulty: 2,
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
      lastResult: null,
      lastReviewedAt: null,
      nextReviewAt: now,
      createdAt: now,
      updatedAt: now,
      enabled: true,
      studyEnabled: true,
      groupId: null,
      mark: "none",
      dictationEnabled: true,
      dictationState: initialWordState(now),
    });
  });

  it.each([
    [0, 0],
    [null, 2],
    [5, 5],
  ])("keeps difficulty %j as %j", (difficulty, expected) => {
    expect(buildNewWord({ word: "a", meanings: [], difficulty }, now).difficulty).toBe(expected);
  });

  it("makes a word id by default and keeps a given group", () => {
    const word = buildNewWord({ word: "a", meanings: [], groupId: "g_1" }, now);
    expect(word.id).toMatch(/^w_.{36}$/);
    expect(word.groupId).toBe("g_1");
  });

  it("gives the dictation state its own object", () => {
    const word = buildNewWord(input, now);
    word.dictationState.weight = 7;
    expect(word.weight).toBe(3);
    expect(buildNewWord(input, now).dictationState.weight).toBe(3);
  });
});

describe("applyWordEdit", () => {
  const stored = {
    ...buildNewWord({ word: "apple", meanings: ["苹果"], groupId: "g_old" }, now, "w_1"),
    weight: 5.5,
    repetitions: 4,
    nextReviewAt: now + 99,
    enabled: false,
    mark: "starred" as const,
  };

  it("rebuilds the input fields and keeps progress, switches and mark", () => {
    const edited = applyWordEdit(stored, { word: " Apples ", meanings: ["苹果 "] }, now + 5);
    expect(edited).toEqual({
      ...stored,
      word: "Apples",
      normalizedWord: "apples",
      meanings: ["苹果"],
      updatedAt: now + 5,
    });
  });

  it.each([
    ["without the key keeps the group", {}, "g_old"],
    ["with null clears it", { groupId: null }, null],
    ["with an id moves it", { groupId: "g_new" }, "g_new"],
  ])("groupId %s", (_case, extra, expected) => {
    const edited = applyWordEdit(stored, { word: "apple", meanings: ["苹果"], ...extra }, now);
    expect(edited.groupId).toBe(expected);
  });
});
