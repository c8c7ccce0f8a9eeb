import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { z } from "zod";
import { normalizeText } from "../shared/records";
import manifestFile from "../../public/vocab/manifest.json";
import gaokaoFile from "../../public/vocab/gaokao.json";
import cet4File from "../../public/vocab/cet4-new.json";
import cet6File from "../../public/vocab/cet6-new.json";
import { groupPackWords, packManifestSchema } from "./packs";
import { parseWordInputs } from "./word-list-schema";

// The packs are shipped data that a learner imports in one click; these checks guard every
// record, since nobody reads seven thousand of them.

const vocabFolder = join(__dirname, "../../public/vocab");
const generator = join(__dirname, "../../../scripts/make-packs.mjs");
// The extract sits beside the repository; ECDICT_EXTRACT names another copy.
const extract =
  process.env.ECDICT_EXTRACT ?? join(__dirname, "../../../../shared/data/ecdict/exam-words.csv");

const expected = [
  { id: "gaokao", file: "gaokao.json", count: 3671, tags: ["gk", "高考"], difficulty: 2 },
  { id: "cet4-new", file: "cet4-new.json", count: 1651, tags: ["cet4", "四级"], difficulty: 3 },
  { id: "cet6-new", file: "cet6-new.json", count: 1755, tags: ["cet6", "六级"], difficulty: 4 },
];
const files: Record<string, unknown> = {
  "gaokao.json": gaokaoFile,
  "cet4-new.json": cet4File,
  "cet6-new.json": cet6File,
};

const partOfSpeechTags = new Set(
  "n pl v vt vi a adj adv prep pron num conj interj int aux art abbr pref suf".split(" "),
);
const categories = [
  "名词",
  "动词",
  "形容词",
  "副词",
  "介词",
  "代词",
  "数词",
  "连词",
  "感叹词",
  "助动词",
  "冠词",
  "缩写",
  "前缀",
  "后缀",
  "综合",
] as const;

const han = /\p{Script=Han}/u;
// CJK punctuation, full-width forms and every other character outside printable ASCII.
const notPlainAscii = /[^\x20-\x7e]/;
const trimmed = z
  .string()
  .min(1)
  .refine((text) => text === text.trim() && !/\s{2}/.test(text), "untrimmed or doubled blanks");

const packRecord = z
  .object({
    word: z
      .string()
      .refine((word) => !han.test(word) && !notPlainAscii.test(word), "not plain ASCII")
      .refine((word) => /^[A-Za-z][A-Za-z-]*[A-Za-z]$/.test(word), "not one word of letters")
      .refine((word) => !word.includes("--"), "doubled hyphen")
      // A capital inside a word means two words run together ("GoodMorning"); capitals are
      // only an initial one or an all-capital abbreviation ("AIDS").
      .refine((word) => /^[A-Z]?[a-z-]+$|^[A-Z]+$/.test(word), "merged words"),
    meanings: z
      .array(trimmed.refine((meaning) => han.test(meaning), "meaning without Chinese"))
      .min(1)
      .max(3)
      .refine((list) => new Set(list).size === list.length, "repeated meaning"),
    acceptedAnswers: z.array(z.string()).length(0),
    phonetic: trimmed.refine((phonetic) => !phonetic.includes("/"), "slash").optional(),
    category: z.enum(categories),
    tags: z.array(trimmed).min(2),
    difficulty: z.number().int(),
  })
  .strict();

const manifest = packManifestSchema.parse(manifestFile);

// Thousands of records per case, and a Node process for the generator: the allowance only
// keeps a busy machine from failing them.
vi.setConfig({ testTimeout: 30_000 });

describe("the shipped word-pack manifest", () => {
  it("lists the three packs in order with their counts, tags and difficulties", () => {
    expect(manifest.source).toMatchObject({ name: "ECDICT", license: "MIT" });
    expect(
      manifest.packs.map(({ id, file, count, tags, difficulty }) => ({
        id,
        file,
        count,
        tags,
        difficulty,
      })),
    ).toEqual(expected);
    expect(manifest.packs.map((pack) => [pack.name, pack.shortName])).toEqual([
      ["高考词汇", "GK"],
      ["四级词汇", "CET-4"],
      ["六级词汇", "CET-6"],
    ]);
    expect(Number.isNaN(Date.parse(manifest.generatedAt))).toBe(false);
  });

  it("ships ECDICT's MIT licence beside the packs", () => {
    const licence = readFileSync(join(vocabFolder, "ECDICT-LICENSE.txt"), "utf8");
    expect(licence).toMatch(/^MIT License/);
    expect(licence).toContain("Copyright (c) 2025 Linwei");
  });
});

describe.each(manifest.packs)("the shipped pack $file", (pack) => {
  const raw = files[pack.file];
  const parsed = z.array(z.unknown()).parse(raw);

  it("holds exactly the manifest's count of valid word inputs", () => {
    const { records, issues } = parseWordInputs(raw);
    expect(issues).toEqual([]);
    expect(records).toHaveLength(pack.count);
  });

  it("holds only well-formed records: one English word, Chinese meanings, its tags", () => {
    const faults = parsed.flatMap((record, index) => {
      const result = packRecord.safeParse(record);
      if (!result.success) {
        return [`${index} ${JSON.stringify(record)}: ${result.error.issues[0]?.message}`];
      }
      const { word, tags, difficulty } = result.data;
      const ownTags = tags.slice(0, -2);
      if (JSON.stringify(tags.slice(-2)) !== JSON.stringify(pack.tags)) {
        return [`${word}: does not end with the pack's tags`];
      }
      if (!ownTags.every((tag) => partOfSpeechTags.has(tag))) return [`${word}: tags ${tags}`];
      if (difficulty !== pack.difficulty && difficulty !== pack.difficulty + 1) {
        return [`${word}: difficulty ${difficulty}`];
      }
      return [];
    });
    expect(faults).toEqual([]);
  });

  it("gives nearly every word a phonetic and only a few words a higher difficulty", () => {
    const records = parsed.map((record) => packRecord.parse(record));
    const withPhonetic = records.filter((record) => record.phonetic !== undefined).length;
    const harder = records.filter((record) => record.difficulty > pack.difficulty).length;
    expect(withPhonetic / records.length).toBeGreaterThan(0.98);
    expect(harder).toBeGreaterThan(0);
    expect(harder / records.length).toBeLessThan(0.1);
  });
});

describe("the shipped packs together", () => {
  const packWords = manifest.packs.map((pack) =>
    z
      .array(z.object({ word: z.string() }))
      .parse(files[pack.file])
      .map((record) => record.word),
  );

  it("hold no word twice, within a pack or across packs", () => {
    const keys = packWords.flat().map(normalizeText);
    expect(keys.filter((key, index) => keys.indexOf(key) !== index)).toEqual([]);
    expect(keys).toHaveLength(3671 + 1651 + 1755);
  });

  it("split the gaokao pack into 25 initial-letter groups, A to Z without X", () => {
    const gaokao = manifest.packs[0];
    const words = (packWords[0] ?? []).map((word) => ({ word }));
    if (!gaokao) throw new Error("no gaokao pack");
    const names = groupPackWords(gaokao, words, "initial").map((group) => group.name);
    const letters = "ABCDEFGHIJKLMNOPQRSTUVWYZ".split("");
    expect(names).toEqual(letters.map((letter) => `高考词汇 · ${letter}`));
  });
});

// The packs must be what the generator makes of the extract; where the extract is at hand
// (beside the repository), a fresh run must give the committed files byte for byte.
describe.skipIf(!existsSync(extract))("the generator on the ECDICT extract", () => {
  it("reproduces the committed packs, manifest and licence", () => {
    const out = mkdtempSync(join(tmpdir(), "quillpad-packs-"));
    try {
      execFileSync(process.execPath, [generator, extract, "--out", out]);
      for (const file of [...expected.map((pack) => pack.file), "ECDICT-LICENSE.txt"]) {
        expect(
          readFileSync(join(out, file)).equals(readFileSync(join(vocabFolder, file))),
          file,
        ).toBe(true);
      }
      const made = JSON.parse(readFileSync(join(out, "manifest.json"), "utf8"));
      expect({ ...made, generatedAt: manifest.generatedAt }).toEqual(manifestFile);
    } finally {
      rmSync(out, { recursive: true, force: true });
    }
  });
});
