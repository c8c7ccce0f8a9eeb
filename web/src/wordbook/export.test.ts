import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../shared/testing/fakeBridge";
import { gateway } from "../shared/gateway";
import { buildNewWord, type Word, type WordGroup } from "../shared/records";
import { buildExportJson, exportFileName, exportWords } from "./export";
import { buildImportBatch, importBatch } from "./import-batch";

vi.mock("../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../shared/gateway")>();
  return { ...actual, gateway: new actual.DesktopGateway() };
});

const exportedAt = new Date(2026, 2, 7, 23, 59).getTime();
const group: WordGroup = { id: "g_1", name: "水果", enabled: false, createdAt: 1, updatedAt: 1 };

/** A word with progress in both tracks, switches off, a mark and a group. */
function studiedWord(): Word {
  const word = buildNewWord(
    {
      word: "Apple",
      meanings: ["苹果", "苹果公司"],
      notes: "a “fruit”",
      tags: ["n"],
      groupId: "g_1",
    },
    1_000,
    "w_apple",
  );
  return {
    ...word,
    weight: 1.75,
    stabilityDays: 3.5,
    intervalDays: 2,
    repetitions: 3,
    attemptCount: 4,
    correctCount: 3,
    wrongCount: 1,
    lastResult: "correct",
    lastReviewedAt: 5_000,
    nextReviewAt: 90_000,
    updatedAt: 6_000,
    enabled: false,
    dictationEnabled: false,
    mark: "starred",
    dictationState: {
      ...word.dictationState,
      weight: 4.5,
      attemptCount: 2,
      lastResult: "wrong",
      lastReviewedAt: 4_000,
    },
  };
}

const wordKeys = [
  "id",
  "word",
  "meanings",
  "acceptedAnswers",
  "phonetic",
  "exampleSentence",
  "notes",
  "category",
  "tags",
  "difficulty",
  "enabled",
  "dictationEnabled",
  "studyEnabled",
  "mark",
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
  "dictationState",
  "createdAt",
  "updatedAt",
];

const stateKeys = [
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
];

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(removeFakeBridge);

describe("buildExportJson", () => {
  const text = buildExportJson([studiedWord()], exportedAt);

  it("writes the file's keys and each word's keys in the export's own order", () => {
    const file = JSON.parse(text) as { words: Record<string, unknown>[] };
    expect(Object.keys(file)).toEqual(["app", "version", "exportedAt", "words"]);
    expect(file).toMatchObject({ app: "Quillpad", version: 1, exportedAt });
    expect(Object.keys(file.words[0]!)).toEqual(wordKeys);
    expect(Object.keys(file.words[0]!.dictationState as object)).toEqual(stateKeys);
  });

  it("indents by two spaces, leaves Chinese unescaped and ends with exactly one newline", () => {
    expect(text.startsWith('{\n  "app": "Quillpad",\n  "version": 1,\n')).toBe(true);
    expect(text).toContain('      "meanings": [\n        "苹果",\n        "苹果公司"\n      ],\n');
    expect(text).toContain('"notes": "a “fruit”"');
    expect(text).toContain('      "phonetic": null,\n');
    expect(text.endsWith("}\n")).toBe(true);
    expect(text.endsWith("\n\n")).toBe(false);
    expect(text).not.toMatch(/normalizedWord|groupId/);
  });

  it("names the file by the local date of the export", () => {
    expect(exportFileName(exportedAt)).toBe("quillpad-2026-03-07.json");
  });

  it("hands the name and text to the save dialog and answers its path", async () => {
    await expect(exportWords([studiedWord()], exportedAt)).resolves.toBe(
      `${bridge.homeDir}/quillpad-2026-03-07.json`,
    );
    expect(bridge.callsOf("export_json_file")).toEqual([
      { defaultName: "quillpad-2026-03-07.json", content: text },
    ]);
  });
});

describe("export and import round trip", () => {
  it("restores every word but its group into an empty book, and updates in place the second time", async () => {
    const original = studiedWord();
    const text = buildExportJson([original], exportedAt);

    const first = await importBatch(buildImportBatch(JSON.parse(text), exportedAt + 1));
    expect(first).toMatchObject({ inserted: 1, updated: 0, skipped: 0, issues: [] });
    expect(await gateway.listWords()).toEqual([{ ...original, groupId: null }]);

    // The learner files the word into a group, switches it back on and practises it; a second import of the
    // same file keeps that, while taking the file's practice progress again.
    await gateway.insertGroup(group);
    const [imported] = await gateway.listWords();
    await gateway.updateWord({ ...imported!, groupId: "g_1", enabled: true, weight: 5 });
    const second = await importBatch(buildImportBatch(JSON.parse(text), exportedAt + 2));
    expect(second).toMatchObject({ inserted: 0, updated: 1, skipped: 0 });
    const [stored] = await gateway.listWords();
    expect(stored).toMatchObject({
      id: "w_apple",
      groupId: "g_1",
      enabled: true,
      mark: "starred",
      weight: 1.75,
    });
  });
});
