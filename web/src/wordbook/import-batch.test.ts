import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../shared/testing/fakeBridge";
import { buildNewWord, initialWordState } from "../shared/records";
import { buildImportBatch, importBatch, importSummary, readImportBatch } from "./import-batch";
import { parseWordInputs } from "./word-list-schema";

vi.mock("../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../shared/gateway")>();
  return { ...actual, gateway: new actual.DesktopGateway() };
});

const now = 1_700_000_000_000;

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(removeFakeBridge);

function onlyIssue(record: unknown) {
  const batch = buildImportBatch([record], now);
  expect(batch.words).toEqual([]);
  return batch.issues;
}

function onlyWord(record: object) {
  const batch = buildImportBatch([record], now);
  expect(batch.issues).toEqual([]);
  return batch.words[0]!;
}

describe("import record validation", () => {
  it.each([
    ["blank word", { word: "  ", meanings: ["x"] }, "英文单词不能为空"],
    ["blank meaning entry", { word: "reflex", meanings: ["反射", " "] }, "至少填写一个中文释义"],
    ["blank single meaning", { word: "reflex", meanings: "  " }, "至少填写一个中文释义"],
    ["no meanings key", { word: "reflex" }, "Required"],
    [
      "fractional difficulty",
      { word: "a", meanings: ["一"], difficulty: 2.5 },
      "难度必须是 1–5 的整数",
    ],
    ["difficulty 0", { word: "a", meanings: ["一"], difficulty: 0 }, "难度必须为 1–5"],
    [
      "difficulty 7.5",
      { word: "a", meanings: ["一"], difficulty: 7.5 },
      "难度必须是 1–5 的整数；难度必须为 1–5",
    ],
    [
      "non-numeric difficulty",
      { word: "a", meanings: ["一"], difficulty: "hard" },
      "Expected number, received nan",
    ],
    [
      "null category",
      { word: "a", meanings: ["一"], category: null },
      "Expected string, received null",
    ],
    [
      "unknown mark",
      { word: "a", meanings: ["一"], mark: "gold" },
      "Invalid enum value. Expected 'none' | 'starred' | 'later' | 'mastered', received 'gold'",
    ],
    [
      "every failing rule, in key order",
      { word: "", meanings: [], difficulty: 9 },
      "英文单词不能为空；至少填写一个中文释义；难度必须为 1–5",
    ],
    // Values the native side could not read as 64-bit integers.
    [
      "a time beyond the safe integers",
      { word: "a", meanings: ["一"], createdAt: 2 ** 60 },
      "Number must be less than or equal to 9007199254740991",
    ],
    [
      "a fractional counter",
      { word: "a", meanings: ["一"], state: { repetitions: 1.5 } },
      "Expected integer, received float",
    ],
    [
      "a negative counter",
      { word: "a", meanings: ["一"], wrongCount: -1 },
      "Number must be greater than or equal to 0",
    ],
  ])("%s", (_name, record, message) => {
    expect(onlyIssue(record)).toEqual([
      { index: 0, word: (record as { word?: string }).word ?? "", message },
    ]);
  });

  it("names the word as text, or nothing for a record that is not an object", () => {
    const batch = buildImportBatch([{ word: 42, meanings: ["四十二"] }, "apple", null], now);
    expect(batch.issues.map(({ index, word }) => [index, word])).toEqual([
      [0, "42"],
      [1, ""],
      [2, ""],
    ]);
    expect(batch.issues[1]!.message).toBe("Expected object, received string");
  });

  it("accepts a single meaning text, a numeric difficulty text and defaults blanks", () => {
    expect(onlyWord({ word: "reflex", meanings: "反射", difficulty: "3" })).toMatchObject({
      meanings: ["反射"],
      difficulty: 3,
    });
    for (const difficulty of ["", null]) {
      expect(onlyWord({ word: "reflex", meanings: ["反射"], difficulty }).difficulty).toBe(2);
    }
  });

  it.each([
    ["a list", [{ word: "apple", meanings: ["苹果"] }], 1],
    [
      "an object holding words",
      { app: "Quillpad", version: 9, words: [{ word: "apple", meanings: ["苹果"] }] },
      1,
    ],
  ])("reads records from %s", (_name, root, count) => {
    const batch = buildImportBatch(root, now);
    expect(batch.issues).toEqual([]);
    expect(batch.words).toHaveLength(count);
  });

  it.each([
    ["an object without a words list", { app: "Quillpad", words: "apple" }],
    ["a number", 7],
    ["null", null],
  ])("refuses %s as a whole", (_name, root) => {
    expect(buildImportBatch(root, now)).toEqual({
      words: [],
      replaceState: false,
      issues: [{ index: -1, word: "", message: "文件必须是单词数组，或包含 words 数组的对象" }],
    });
  });

  it("bare word inputs refuse a root that is not a list with the seed file's text", () => {
    expect(parseWordInputs({ words: [] })).toEqual({
      records: [],
      issues: [{ index: -1, word: "", message: "seed_words.json 根节点必须是数组" }],
    });
  });
});

describe("buildImportBatch", () => {
  it("keeps the first of two records that differ in case and blanks, naming the second's own position", () => {
    const batch = buildImportBatch(
      [
        { word: "" },
        { word: "Apple", meanings: ["苹果"] },
        { word: "apple ", meanings: ["苹果公司"] },
      ],
      now,
    );
    expect(batch.words.map((word) => word.meanings)).toEqual([["苹果"]]);
    expect(batch.issues.map(({ index, word, message }) => [index, word, message])).toEqual([
      [0, "", expect.stringContaining("英文单词不能为空")],
      [2, "apple", "导入文件内存在重复单词，已跳过"],
    ]);
  });

  it("builds a hand-written record as a fresh new word and does not replace states", () => {
    const batch = buildImportBatch(
      [{ word: " Look  up ", meanings: ["查阅"], groupId: "g_x" }],
      now,
    );
    expect(batch.replaceState).toBe(false);
    const expected = buildNewWord({ word: "Look up", meanings: ["查阅"] }, now, batch.words[0]!.id);
    expect(batch.words[0]).toEqual(expected);
    expect(expected).toMatchObject({
      category: "核心词汇",
      difficulty: 2,
      nextReviewAt: now,
      groupId: null,
    });
    expect(expected.id).toMatch(/^w_/);
  });

  it("uses a non-blank id untrimmed and makes one for a blank id", () => {
    expect(onlyWord({ id: " w_7 ", word: "a", meanings: ["一"] }).id).toBe(" w_7 ");
    expect(onlyWord({ id: "  ", word: "a", meanings: ["一"] }).id).toMatch(/^w_./);
  });

  it.each([
    [{ enabled: false }, { enabled: false, dictationEnabled: false, studyEnabled: true }],
    [
      { enabled: false, dictationEnabled: true },
      { enabled: false, dictationEnabled: true },
    ],
    [
      { studyEnabled: false, mark: "later" },
      { enabled: true, studyEnabled: false, mark: "later" },
    ],
  ])("carries switches and mark %o", (fields, expected) => {
    expect(onlyWord({ word: "a", meanings: ["一"], ...fields })).toMatchObject(expected);
  });

  it("takes the state object over flat keys and holds progress to its bounds", () => {
    const word = onlyWord({
      word: "a",
      meanings: ["一"],
      weight: 1,
      state: {
        weight: 20,
        stabilityDays: 0.01,
        easeFactor: 5,
        repetitions: 4,
        lastResult: "wrong",
        nextReviewAt: 5.5,
      },
    });
    expect(word).toMatchObject({
      weight: 8,
      stabilityDays: 0.05,
      easeFactor: 2.8,
      intervalDays: 0,
      repetitions: 4,
      attemptCount: 0,
      lastResult: "wrong",
      lastReviewedAt: null,
      nextReviewAt: 6,
    });
  });

  it("switches replacement on for practice progress but not for a dictation state alone", () => {
    const base = { word: "a", meanings: ["一"] };
    expect(
      buildImportBatch([base, { ...base, word: "b", nextReviewAt: 9 }], now).replaceState,
    ).toBe(true);
    expect(buildImportBatch([{ ...base, state: { weight: 2 } }], now).replaceState).toBe(true);
    const dictationOnly = buildImportBatch(
      [{ ...base, dictationState: { weight: 99, attemptCount: 3 } }],
      now,
    );
    expect(dictationOnly.replaceState).toBe(false);
    expect(dictationOnly.words[0]!.dictationState).toEqual({
      ...initialWordState(now),
      weight: 8,
      attemptCount: 3,
      lastReviewedAt: now,
    });
  });

  it("rounds fractional times and takes the import time for zero", () => {
    expect(
      onlyWord({ word: "a", meanings: ["一"], createdAt: 1234.5, updatedAt: 0 }),
    ).toMatchObject({
      createdAt: 1235,
      updatedAt: now,
    });
  });
});

describe("reading and storing a batch", () => {
  it("refuses a file that is not JSON", async () => {
    const file = new Blob(["{ words: ["]);
    await expect(readImportBatch(file, now)).rejects.toThrow(/^文件不是合法的 JSON$/);
  });

  it("sends nothing for an empty batch and answers its issues", async () => {
    const issues = [{ index: -1, word: "", message: "x" }];
    await expect(importBatch({ words: [], issues, replaceState: true })).resolves.toEqual({
      inserted: 0,
      updated: 0,
      skipped: 0,
      issues,
    });
    expect(bridge.calls).toEqual([]);
  });

  it("stores the words with their replacement flag and puts the batch's issues first", async () => {
    const batch = await readImportBatch(
      new Blob([JSON.stringify([{ word: "apple", meanings: ["苹果"], weight: 2 }, { word: "" }])]),
      now,
    );
    const result = await importBatch(batch);
    expect(bridge.callsOf("import_words")).toEqual([{ words: batch.words, replaceState: true }]);
    expect(result).toEqual({ inserted: 1, updated: 0, skipped: 0, issues: batch.issues });
  });
});

describe("importSummary", () => {
  it.each([
    [{ inserted: 3, updated: 0, skipped: 2, issues: [] }, "导入完成：新增 3，跳过 2"],
    [
      { inserted: 0, updated: 1, skipped: 0, issues: [{ index: 0, word: "", message: "x" }] },
      "导入完成：更新 1，无效 1",
    ],
    [{ inserted: 0, updated: 0, skipped: 0, issues: [] }, "没有可导入的词条"],
  ])("%o gives %s", (result, text) => {
    expect(importSummary(result)).toBe(text);
  });
});
