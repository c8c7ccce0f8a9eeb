// The built-in word packs: their manifest, the loading of one pack, the split of a pack into
// groups and the ids an import will add. The packs and the manifest are embedded beside the
// page under /vocab/ and made by scripts/make-packs.mjs.

import { z } from "zod";
import { buildNewWord, type Word, type WordGroup } from "../shared/records";
import { parseWordInputs, type ParsedList } from "./word-list-schema";

type ImportIssue = ParsedList<never>["issues"][number];

export const vocabFolder = "/vocab/";
export const packManifestPath = `${vocabFolder}manifest.json`;

export const packMessages = {
  badFileName: "词包文件名无效",
  badManifest: "词包清单格式无效，请重新构建词包",
  manifestHttp: (status: number) => `无法读取词包清单（HTTP ${status}）`,
  packHttp: (name: string, status: number) => `无法读取词包「${name}」（HTTP ${status}）`,
  countMismatch: (name: string, found: number, count: number) =>
    `词包「${name}」条数与清单不一致（${found}/${count}）`,
} as const;

const packFilePattern = /^[a-z0-9-]+\.json$/;
const text = z.string().trim().min(1);

/** One manifest entry. */
export const packEntrySchema = z.object({
  id: text,
  name: text,
  shortName: text,
  description: text,
  file: text.regex(packFilePattern, packMessages.badFileName),
  count: z.number().int().positive(),
  tags: z.array(text).min(1),
  difficulty: z.number().int().min(1).max(5),
});

export const packManifestSchema = z.object({
  version: z.literal(1),
  generatedAt: text,
  source: z.object({ name: text, url: text.url(), license: text }),
  packs: z.array(packEntrySchema).min(1),
});

export type VocabPack = z.infer<typeof packEntrySchema>;
export type PackManifest = z.infer<typeof packManifestSchema>;

/** One group for the whole pack, or one per initial letter. */
export type PackGroupMode = "single" | "initial";

export interface PackGroupBatch<T> {
  name: string;
  words: T[];
}

/** The answer of a pack import. */
export interface PackImportResult {
  inserted: number;
  updated: number;
  skipped: number;
  issues: ImportIssue[];
  /** The groups that were kept, and whether this import created each. */
  groups: { group: WordGroup; created: boolean }[];
  groupMode: PackGroupMode;
  pack: VocabPack;
  /** The ids of the words this import added. */
  insertedWordIds: string[];
}

export interface LoadedPack {
  words: Word[];
  issues: ImportIssue[];
}

/** Reads and validates the manifest, past every cache. */
export async function loadPackManifest(): Promise<PackManifest> {
  const response = await fetch(packManifestPath, { cache: "no-store" });
  if (!response.ok) throw new Error(packMessages.manifestHttp(response.status));
  const body: unknown = await response.json().catch(() => undefined);
  const parsed = packManifestSchema.safeParse(body);
  if (!parsed.success) throw new Error(packMessages.badManifest);
  return parsed.data;
}

type PackRecords = ReturnType<typeof parseWordInputs>;

/** Fetches one pack file past every cache and validates its records. */
async function readPackRecords(pack: VocabPack): Promise<PackRecords> {
  const response = await fetch(vocabFolder + pack.file, { cache: "no-store" });
  if (!response.ok) throw new Error(packMessages.packHttp(pack.name, response.status));
  const body: unknown = await response.json().catch(() => undefined);
  return parseWordInputs(body);
}

// Reads started ahead of an import, by file name; each is used by the next load of its pack.
const prefetched = new Map<string, Promise<PackRecords>>();

/**
 * Starts reading and validating a pack while the learner still chooses how to import it; the
 * next `loadPack` of the same pack takes this read instead of starting its own. A failed read
 * fails that load with its own message.
 */
export function prefetchPack(pack: VocabPack): void {
  if (!packFilePattern.test(pack.file)) return;
  const pending = readPackRecords(pack);
  pending.catch(() => {});
  prefetched.set(pack.file, pending);
}

/** Drops the reads nobody took (the dialog that started them has closed). */
export function forgetPrefetchedPacks(): void {
  prefetched.clear();
}

/**
 * Reads one pack and builds its valid records as new words at `now` in the given group; a
 * record without tags of its own gets the pack's tags. The valid records and the issues
 * together must make up the manifest's count.
 */
export async function loadPack(
  pack: VocabPack,
  now: number,
  groupId: string | null,
): Promise<LoadedPack> {
  // The file name becomes part of a fetched path: only plain names inside the folder.
  if (!packFilePattern.test(pack.file)) throw new Error(packMessages.badFileName);
  const pending = prefetched.get(pack.file);
  prefetched.delete(pack.file);
  const { records, issues } = await (pending ?? readPackRecords(pack));
  const found = records.length + issues.length;
  if (found !== pack.count) {
    throw new Error(packMessages.countMismatch(pack.name, found, pack.count));
  }
  const words = records.map((record) =>
    buildNewWord(
      { ...record, tags: record.tags.length > 0 ? record.tags : pack.tags, groupId },
      now,
    ),
  );
  return { words, issues };
}

const otherInitial = "#";

function initialKey(word: string): string {
  const first = word.trim().charAt(0).toUpperCase();
  return first >= "A" && first <= "Z" && first.length === 1 ? first : otherInitial;
}

/**
 * Splits a pack's words into the groups an import creates: one group named after the pack,
 * or one per initial letter ("<name> · A" …, words outside A to Z under "#", last).
 */
export function groupPackWords<T extends { word: string }>(
  pack: Pick<VocabPack, "name">,
  words: readonly T[],
  mode: PackGroupMode,
): PackGroupBatch<T>[] {
  const base = pack.name.trim();
  if (mode === "single") return [{ name: base, words: [...words] }];
  const byKey = new Map<string, T[]>();
  for (const word of words) {
    const key = initialKey(word.word);
    const list = byKey.get(key);
    if (list) list.push(word);
    else byKey.set(key, [word]);
  }
  return [...byKey.keys()]
    .sort((a, b) => {
      if (a === otherInitial || b === otherInitial) {
        return Number(a === otherInitial) - Number(b === otherInitial);
      }
      return a.localeCompare(b);
    })
    .map((key) => ({ name: `${base} · ${key}`, words: byKey.get(key) ?? [] }));
}

/**
 * The ids of the batch words whose normalised form the word book does not hold yet: the
 * words an import will add. A normalised form counts once, for its first batch word. The
 * current words must be read afresh before the import, not taken from a list held earlier.
 */
export function newWordIds(
  current: readonly Pick<Word, "normalizedWord">[],
  batch: readonly Pick<Word, "id" | "normalizedWord">[],
): string[] {
  const known = new Set(current.map((word) => word.normalizedWord));
  const ids: string[] = [];
  for (const word of batch) {
    if (known.has(word.normalizedWord)) continue;
    known.add(word.normalizedWord);
    ids.push(word.id);
  }
  return ids;
}
