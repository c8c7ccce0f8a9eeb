import { z } from "zod";
import { normalizeText } from "../shared/records";
import seedFile from "../../public/seed_words.json";

// The seed words are shipped data: these checks guard the file's form, which the
// first start imports without a person looking at it.

const seedCategories = ["名词", "综合", "短语", "形容词", "副词", "动词"] as const;
const hasChinese = /\p{Script=Han}/u;

const trimmedText = z
  .string()
  .min(1)
  .refine((text) => text === text.trim() && !/\s{2}/.test(text), "untrimmed or doubled blanks");
const chineseText = trimmedText.refine((text) => hasChinese.test(text), "no Chinese text");

const seedRecord = z
  .object({
    word: trimmedText.refine((word) => /^[A-Za-z][A-Za-z' -]*[A-Za-z]$/.test(word), "not English"),
    meanings: z.array(chineseText).min(1),
    acceptedAnswers: z.array(trimmedText),
    category: z.enum(seedCategories),
    tags: z.array(trimmedText).min(1),
    difficulty: z.union([z.literal(2), z.literal(3)]),
    notes: chineseText.optional(),
  })
  .strict();

const seeds: unknown = seedFile;
const parsed = z.array(seedRecord).safeParse(seeds);
const records = parsed.success ? parsed.data : [];

describe("seed words file", () => {
  it("is a list of 78 records in the seed form", () => {
    expect(parsed.success ? [] : parsed.error.issues).toEqual([]);
    expect(records).toHaveLength(78);
  });

  it("gives notes to exactly 52 words and uses both difficulties", () => {
    expect(records.filter((record) => record.notes !== undefined)).toHaveLength(52);
    expect(new Set(records.map((record) => record.difficulty))).toEqual(new Set([2, 3]));
  });

  it("holds no word twice and no accepted answer that is another seed word", () => {
    const keys = records.map((record) => normalizeText(record.word));
    expect(keys).toHaveLength(78);
    const repeated = keys.filter((key, index) => keys.indexOf(key) !== index);
    expect(repeated).toEqual([]);

    const clashes = records.flatMap((record) =>
      record.acceptedAnswers
        .map(normalizeText)
        .filter((answer) => answer === normalizeText(record.word) || keys.includes(answer)),
    );
    expect(clashes).toEqual([]);
  });
});
