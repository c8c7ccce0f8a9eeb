// Importing a word-list file, optionally into a new group made for it. A group that ends up
// holding none of the file's words is taken back; so is one whose import failed.

import type { ImportResult } from "../shared/gateway";
import type { WordGroup } from "../shared/records";
import { importBatch, readImportBatch, type TextSource } from "./import-batch";

export interface FileImportOptions {
  groupName?: string;
}

export interface FileImportResult extends ImportResult {
  /** The new group that received the words, or null. */
  group: WordGroup | null;
}

/** The word-book store's actions a file import goes through. */
export interface FileImportActions {
  createGroup(name: string): Promise<WordGroup>;
  deleteGroup(id: string): Promise<void>;
  load(): Promise<void>;
}

async function deleteQuietly(actions: FileImportActions, group: WordGroup): Promise<boolean> {
  try {
    await actions.deleteGroup(group.id);
    return true;
  } catch {
    return false;
  }
}

export async function importFile(
  file: TextSource,
  options: FileImportOptions,
  actions: FileImportActions,
): Promise<FileImportResult> {
  const batch = await readImportBatch(file, Date.now());
  if (batch.words.length === 0) {
    return { inserted: 0, updated: 0, skipped: 0, issues: batch.issues, group: null };
  }

  const groupName = options.groupName?.trim() ?? "";
  let group: WordGroup | null = null;
  if (groupName !== "") {
    group = await actions.createGroup(groupName);
    const groupId = group.id;
    batch.words = batch.words.map((word) => ({ ...word, groupId }));
  }

  let result: ImportResult;
  try {
    result = await importBatch(batch);
  } catch (error) {
    if (group) await deleteQuietly(actions, group);
    throw error;
  }

  if (group && result.inserted === 0 && (await deleteQuietly(actions, group))) {
    group = null;
  }
  await actions.load();
  return { ...result, group };
}
