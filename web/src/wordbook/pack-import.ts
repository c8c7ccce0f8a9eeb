// Importing one built-in word pack into the word book, split into one group or a group per
// initial letter, and taking such an import back. A pack never changes a word the book already
// holds: its words are stored without replacing learning states, and a word already present
// stays where it is.

import { gateway, webKind } from "../shared/gateway";
import { isQuotaError } from "../shared/lib/storage-quota";
import type { Word, WordGroup } from "../shared/records";
import { importBatch } from "./import-batch";
import {
  groupPackWords,
  loadPack,
  newWordIds,
  type PackGroupMode,
  type PackImportResult,
  type VocabPack,
} from "./packs";

/** The largest JSON text of all words a pack import may leave behind in browser mode. */
export const webStorageCharLimit = 4_000_000;

export const packImportMessages = {
  noValidWords: (name: string) => `词包「${name}」没有有效词条`,
  webTooLarge: "浏览器预览版存储空间不足（约 5 MB），无法继续导入；请使用桌面版导入完整词包。",
  webQuota: "浏览器预览版存储空间不足；请使用桌面版导入完整词包。",
} as const;

export interface PackImportOptions {
  groupMode?: PackGroupMode;
}

/** The word-book store's actions a pack import goes through. */
export interface PackImportActions {
  createGroup(name: string, now?: number): Promise<WordGroup>;
  load(): Promise<void>;
}

/** Group names are compared as the back end compares them: ignoring ASCII letter case. */
function foldAsciiCase(name: string): string {
  return name.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
}

async function deleteGroupsQuietly(groups: readonly WordGroup[]): Promise<void> {
  for (const group of groups) {
    try {
      await gateway.deleteGroup(group.id);
    } catch {
      // An emptied group left behind costs nothing; the import's own outcome stands.
    }
  }
}

export async function importVocabPack(
  pack: VocabPack,
  options: PackImportOptions,
  actions: PackImportActions,
): Promise<PackImportResult> {
  const now = Date.now();
  const groupMode = options.groupMode ?? "single";
  // The book as the back end holds it now, read beside the pack: a list kept by a page may be
  // older than the last import, and a stale list would mistake present words for new ones.
  const [loaded, current, groups] = await Promise.all([
    loadPack(pack, now, null),
    gateway.listWords(),
    gateway.listGroups(),
  ]);
  if (loaded.words.length === 0) throw new Error(packImportMessages.noValidWords(pack.name));
  if (
    gateway.kind === webKind &&
    JSON.stringify([...current, ...loaded.words]).length > webStorageCharLimit
  ) {
    throw new Error(packImportMessages.webTooLarge);
  }

  const created: WordGroup[] = [];
  const batches: { group: WordGroup; created: boolean; words: Word[] }[] = [];
  let insertedWordIds: string[];
  let counts;
  try {
    // The book lists groups by creation time: each new group is made one millisecond after the
    // one before it in letter order, so the groups can be made side by side and the letters
    // still keep their order, also when the clock has not moved on.
    const planned = groupPackWords(pack, loaded.words, groupMode).map((batch) => {
      const key = foldAsciiCase(batch.name);
      return { batch, existing: groups.find((group) => foldAsciiCase(group.name) === key) };
    });
    let order = 0;
    const made = await Promise.allSettled(
      planned.map(async ({ batch, existing }) => {
        if (existing) return existing;
        const group = await actions.createGroup(batch.name, now + order++);
        created.push(group);
        return group;
      }),
    );
    for (const [index, outcome] of made.entries()) {
      if (outcome.status === "rejected") throw outcome.reason;
      const { batch, existing } = planned[index]!;
      const groupId = outcome.value.id;
      batches.push({
        group: outcome.value,
        created: !existing,
        words: batch.words.map((word) => ({ ...word, groupId })),
      });
    }
    const words = batches.flatMap((batch) => batch.words);
    insertedWordIds = newWordIds(current, words);
    counts = await importBatch({ words, issues: loaded.issues, replaceState: false });
  } catch (error) {
    await deleteGroupsQuietly(created);
    await actions.load();
    throw isQuotaError(error) ? new Error(packImportMessages.webQuota) : error;
  }

  const added = new Set(insertedWordIds);
  const kept: PackImportResult["groups"] = [];
  const unused: WordGroup[] = [];
  for (const batch of batches) {
    const received = batch.words.some((word) => added.has(word.id));
    if (batch.created && !received) unused.push(batch.group);
    else kept.push({ group: batch.group, created: batch.created });
  }
  await deleteGroupsQuietly(unused);
  await actions.load();
  return { ...counts, groups: kept, groupMode, pack, insertedWordIds };
}

/**
 * Takes a pack import back: deletes the words it added (their review logs go with them, also
 * when a word was edited since), then each group the import created that holds no other word.
 * Groups that existed before are never deleted.
 */
export async function undoVocabImport(
  result: PackImportResult,
  actions: Pick<PackImportActions, "load">,
): Promise<void> {
  if (result.insertedWordIds.length === 0) return;
  // Read afresh, so a word moved into a new group since the import keeps that group.
  const before = await gateway.listWords();
  await gateway.deleteWords(result.insertedWordIds);
  const deleted = new Set(result.insertedWordIds);
  const emptied = result.groups
    .filter(({ created }) => created)
    .map(({ group }) => group)
    .filter((group) => !before.some((word) => word.groupId === group.id && !deleted.has(word.id)));
  await deleteGroupsQuietly(emptied);
  await actions.load();
}
