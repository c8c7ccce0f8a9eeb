// The record form of word-list files, the seed words and the word packs, and its validation.
// A record that breaks any rule becomes an issue with every rule message of the record; the
// valid records go on. Messages without a text of their own are zod's English defaults.

import { z } from "zod";
import { fallbackCategory, fallbackDifficulty, reviewResults, wordMarks } from "../shared/records";
import type { ImportIssue } from "../shared/gateway";

export const importMessages = {
  blankWord: "英文单词不能为空",
  noMeaning: "至少填写一个中文释义",
  difficultyNotInteger: "难度必须是 1–5 的整数",
  difficultyRange: "难度必须为 1–5",
  badRoot: "文件必须是单词数组，或包含 words 数组的对象",
  seedRootNotList: "seed_words.json 根节点必须是数组",
  notJson: "文件不是合法的 JSON",
  duplicate: "导入文件内存在重复单词，已跳过",
} as const;

const issueSeparator = "；";

/** A single text counts as a list of that one text; a blank one as an empty list. */
function textAsList(value: unknown): unknown {
  if (typeof value !== "string") return value;
  return value.trim() === "" ? [] : [value];
}

const textList = z.preprocess(textAsList, z.array(z.string().trim()));

const meaningList = z.preprocess(
  textAsList,
  z.array(z.string().trim().min(1, importMessages.noMeaning)).min(1, importMessages.noMeaning),
);

const optionalText = z.string().trim().nullable().optional();

const difficulty = z.preprocess(
  (value) => (value === "" || value === null || value === undefined ? fallbackDifficulty : value),
  z.coerce
    .number()
    .int(importMessages.difficultyNotInteger)
    .min(1, importMessages.difficultyRange)
    .max(5, importMessages.difficultyRange),
);

/** A bare word input: the fields the word form, the seed words and the packs give. */
export const wordInputSchema = z.object({
  word: z.string().trim().min(1, importMessages.blankWord),
  meanings: meaningList,
  acceptedAnswers: z.preprocess((value) => value ?? [], textList),
  phonetic: optionalText,
  exampleSentence: optionalText,
  notes: optionalText,
  category: z.string().trim().default(fallbackCategory),
  tags: z.preprocess((value) => value ?? [], textList),
  difficulty,
});

export type WordInputRecord = z.infer<typeof wordInputSchema>;

// Times must reach the native side as 64-bit integers: a fractional time is rounded to the
// millisecond, and one beyond the safe integers (or not finite) makes the record an issue.
const time = z.number().safe().transform(Math.round);
const counter = z.number().int().nonnegative().safe();
const real = z.number().finite();

const stateShape = {
  weight: real.optional(),
  stabilityDays: real.optional(),
  intervalDays: real.optional(),
  easeFactor: real.optional(),
  repetitions: counter.optional(),
  consecutiveCorrect: counter.optional(),
  attemptCount: counter.optional(),
  correctCount: counter.optional(),
  wrongCount: counter.optional(),
  hintCount: counter.optional(),
  lastReviewedAt: time.nullable().optional(),
  lastResult: z.enum(reviewResults).nullable().optional(),
  nextReviewAt: time.optional(),
};

const stateSchema = z.object(stateShape);

/** The learning-state fields an import record may carry, in the state object or flat. */
export type ImportedState = z.infer<typeof stateSchema>;

/** A record of a word-list file: a word input plus what an export carries. */
export const importRecordSchema = wordInputSchema.extend({
  id: z.string().optional(),
  enabled: z.boolean().optional(),
  dictationEnabled: z.boolean().optional(),
  studyEnabled: z.boolean().optional(),
  mark: z.enum(wordMarks).optional(),
  state: stateSchema.optional(),
  dictationState: stateSchema.optional(),
  ...stateShape,
  createdAt: time.optional(),
  updatedAt: time.optional(),
});

export type ImportRecord = z.infer<typeof importRecordSchema>;

/** A valid record with its zero-based position in the file's list. */
export interface Positioned<T> {
  index: number;
  record: T;
}

export interface ParsedList<T> {
  records: Positioned<T>[];
  issues: ImportIssue[];
}

/** The `word` of a raw record as text, or empty when it has none. */
export function issueWord(raw: unknown): string {
  if (typeof raw !== "object" || raw === null || !("word" in raw)) return "";
  const word = (raw as { word: unknown }).word;
  return typeof word === "string" ? word : String(word);
}

export function rootIssue(message: string): ImportIssue {
  return { index: -1, word: "", message };
}

function parseList<T>(list: readonly unknown[], schema: z.ZodType<T, z.ZodTypeDef, unknown>) {
  const parsed: ParsedList<T> = { records: [], issues: [] };
  list.forEach((raw, index) => {
    const result = schema.safeParse(raw);
    if (result.success) {
      parsed.records.push({ index, record: result.data });
    } else {
      const message = result.error.issues.map((issue) => issue.message).join(issueSeparator);
      parsed.issues.push({ index, word: issueWord(raw), message });
    }
  });
  return parsed;
}

/** Validates a bare list of word inputs (seed words, word packs). */
export function parseWordInputs(list: unknown): {
  records: WordInputRecord[];
  issues: ImportIssue[];
} {
  if (!Array.isArray(list)) {
    return { records: [], issues: [rootIssue(importMessages.seedRootNotList)] };
  }
  const parsed = parseList(list, wordInputSchema);
  return { records: parsed.records.map((entry) => entry.record), issues: parsed.issues };
}

/** Validates the records of an import file: a list, or an object holding one under `words`. */
export function parseImportRoot(root: unknown): ParsedList<ImportRecord> {
  const list = Array.isArray(root)
    ? root
    : typeof root === "object" &&
        root !== null &&
        Array.isArray((root as { words?: unknown }).words)
      ? (root as { words: unknown[] }).words
      : null;
  if (list === null) return { records: [], issues: [rootIssue(importMessages.badRoot)] };
  return parseList(list, importRecordSchema);
}
