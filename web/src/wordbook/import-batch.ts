// From a word-list file to the batch the import command stores: reading and validating the
// records, dropping repeats inside the file, building complete words, and carrying over the
// switches, mark, times and learning progress a file gives.

import { gateway, type ImportIssue, type ImportResult } from "../shared/gateway";
import {
  buildNewWord,
  createId,
  normalizeText,
  sanitizeWordState,
  type Word,
} from "../shared/records";
import {
  importMessages,
  parseImportRoot,
  type ImportRecord,
  type ImportedState,
} from "./word-list-schema";

export interface ImportBatch {
  words: Word[];
  issues: ImportIssue[];
  replaceState: boolean;
}

/** What an import file is read from: a chosen file, or anything else with its text. */
export interface TextSource {
  text(): Promise<string>;
}

/**
 * Whether the file carries practice progress. A dictation state alone does not count: the
 * merge never applies it to a word already present, so switching the replacement on for it
 * would only reset the practice progress of every present word.
 */
function carriesProgress(record: ImportRecord): boolean {
  return (
    record.weight !== undefined ||
    record.state?.weight !== undefined ||
    record.nextReviewAt !== undefined
  );
}

/**
 * The practice progress a record gives: its state object when it has one (its flat keys are
 * then ignored), else its flat keys; null when that source names no weight, stability or next
 * review.
 */
function progressFields(record: ImportRecord): ImportedState | null {
  const source: ImportedState = record.state ?? record;
  const given =
    source.weight !== undefined ||
    source.stabilityDays !== undefined ||
    source.nextReviewAt !== undefined;
  return given ? source : null;
}

/**
 * The record's practice progress laid over the word's fresh practice state: each value the
 * source gives is held to the learning-state bounds, each one it lacks stays fresh.
 */
function mergeProgress(word: Word, source: ImportedState, now: number): Word {
  const state = sanitizeWordState(
    { ...source, lastReviewedAt: source.lastReviewedAt ?? null },
    now,
  );
  return { ...word, ...state };
}

function buildRecordWord(record: ImportRecord, now: number): Word {
  const id = record.id !== undefined && record.id.trim() !== "" ? record.id : createId("w_");
  let word = buildNewWord(
    {
      word: record.word,
      meanings: record.meanings,
      acceptedAnswers: record.acceptedAnswers,
      phonetic: record.phonetic,
      exampleSentence: record.exampleSentence,
      notes: record.notes,
      category: record.category,
      tags: record.tags,
      difficulty: record.difficulty,
    },
    now,
    id,
  );
  word = {
    ...word,
    createdAt: record.createdAt || word.createdAt,
    updatedAt: record.updatedAt || word.updatedAt,
    enabled: record.enabled !== false,
    dictationEnabled:
      record.dictationEnabled === undefined ? record.enabled !== false : record.dictationEnabled,
    studyEnabled: record.studyEnabled !== false,
    mark: record.mark ?? word.mark,
  };
  if (record.dictationState !== undefined) {
    word.dictationState = sanitizeWordState(record.dictationState, now);
  }
  const progress = progressFields(record);
  if (progress) word = mergeProgress(word, progress, now);
  return word;
}

/** The batch for `import_words` from a parsed file root (or a list given by the assistant). */
export function buildImportBatch(root: unknown, now: number): ImportBatch {
  const parsed = parseImportRoot(root);
  const replaceState = parsed.records.some(({ record }) => carriesProgress(record));
  const seen = new Set<string>();
  const words: Word[] = [];
  const duplicates: ImportIssue[] = [];
  for (const { index, record } of parsed.records) {
    const key = normalizeText(record.word);
    if (seen.has(key)) {
      duplicates.push({ index, word: record.word, message: importMessages.duplicate });
      continue;
    }
    seen.add(key);
    words.push(buildRecordWord(record, now));
  }
  return { words, issues: [...parsed.issues, ...duplicates], replaceState };
}

/** Reads a chosen file as JSON and builds its batch. */
export async function readImportBatch(file: TextSource, now: number): Promise<ImportBatch> {
  const text = await file.text();
  let root: unknown;
  try {
    root = JSON.parse(text);
  } catch {
    throw new Error(importMessages.notJson);
  }
  return buildImportBatch(root, now);
}

/** Stores a batch; an empty batch answers its issues without a call. */
export async function importBatch(batch: ImportBatch): Promise<ImportResult> {
  if (batch.words.length === 0) {
    return { inserted: 0, updated: 0, skipped: 0, issues: [...batch.issues] };
  }
  const result = await gateway.importWords(batch.words, batch.replaceState);
  return { ...result, issues: [...batch.issues, ...result.issues] };
}

/** The one-line outcome of an import, as the word book and settings pages show it. */
export function importSummary(
  result: Pick<ImportResult, "inserted" | "updated" | "skipped" | "issues">,
): string {
  const parts = [
    ["新增 ", result.inserted],
    ["更新 ", result.updated],
    ["跳过 ", result.skipped],
    ["无效 ", result.issues.length],
  ] as const;
  const shown = parts.filter(([, count]) => count > 0).map(([label, count]) => label + count);
  return shown.length === 0 ? "没有可导入的词条" : `导入完成：${shown.join("，")}`;
}
