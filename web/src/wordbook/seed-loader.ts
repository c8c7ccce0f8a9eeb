// The seed words: the small embedded list that the first start imports and that the settings
// page can restore.

import type { ImportIssue } from "../shared/gateway";
import { buildNewWord, type Word } from "../shared/records";
import { parseWordInputs } from "./word-list-schema";

export const seedWordsPath = "/seed_words.json";

export interface SeedWords {
  words: Word[];
  issues: ImportIssue[];
}

/** Fetches, validates and builds the seed words afresh at `now`. */
export async function loadSeedWords(now: number): Promise<SeedWords> {
  const response = await fetch(seedWordsPath, { cache: "no-store" });
  if (!response.ok) throw new Error(`无法读取初始词库（HTTP ${response.status}）`);
  const { records, issues } = parseWordInputs(await response.json());
  if (records.length === 0) {
    const first = issues[0];
    throw new Error(first ? `初始词库没有有效词条：${first.message}` : "初始词库没有有效词条");
  }
  return { words: records.map((record) => buildNewWord(record, now)), issues };
}
