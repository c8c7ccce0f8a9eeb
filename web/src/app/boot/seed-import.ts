// The first-run import of the seed words. The back end's flag "seed_imported" keeps it to once per
// database; the memo below keeps it to once per page load.

import { loadSeedWords } from "../../wordbook/seed-loader";
import { gateway, type ImportIssue } from "../../shared/gateway";
import { errorMessage } from "../../shared/lib/error-message";

export interface SeedOutcome {
  seedWarning: string | null;
  seedIssues: ImportIssue[];
  firstRun: boolean;
}

export const seedImportedKey = "seed_imported";

export function invalidSeedsWarning(count: number): string {
  return `初始词库有 ${count} 条记录未通过校验，已跳过。`;
}

export function seedFailureWarning(failure: unknown): string {
  const reason = errorMessage(failure, "");
  return reason !== ""
    ? `${reason}。可手动添加单词，或检查 public/seed_words.json。`
    : "初始词库导入失败，可手动添加单词。";
}

/**
 * Imports the seed words unless the database says it already has; a failed read of the settings
 * rejects, a failed load or import only gives the warning.
 */
export async function importSeedWords(now: number): Promise<SeedOutcome> {
  const settings = await gateway.getSettings();
  if (settings[seedImportedKey] === "true") {
    return { seedWarning: null, seedIssues: [], firstRun: false };
  }
  try {
    const { words, issues } = await loadSeedWords(now);
    await gateway.seedImport(words, now);
    const seedWarning = issues.length > 0 ? invalidSeedsWarning(issues.length) : null;
    return { seedWarning, seedIssues: issues, firstRun: true };
  } catch (failure) {
    return { seedWarning: seedFailureWarning(failure), seedIssues: [], firstRun: true };
  }
}

let pending: Promise<SeedOutcome> | null = null;

/** The seed outcome of this page load: the first call starts the work, later calls share it. */
export function ensureSeedWords(now: number = Date.now()): Promise<SeedOutcome> {
  pending ??= importSeedWords(now);
  return pending;
}
