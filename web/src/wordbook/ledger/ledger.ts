// What the word book page derives from the word book on every render: the pool counts, the
// words it shows, the empty case that applies, and the texts of its head and rows.

import type { Word, WordGroup } from "../../shared/records";
import type { PoolKind } from "../../shared/records";
import { isPoolFlag, poolWords } from "../../word-kit/pools";

export function poolLabel(pool: PoolKind): string {
  return pool === "dictation" ? "听写池" : "练习池";
}

export interface LedgerCounts {
  total: number;
  practice: number;
  dictation: number;
  /** Words the current pool actually asks: its switch on and the group not paused. */
  effective: number;
}

export function ledgerCounts(
  words: readonly Word[],
  groups: readonly WordGroup[],
  pool: PoolKind,
): LedgerCounts {
  let practice = 0;
  let dictation = 0;
  for (const word of words) {
    if (word.enabled) practice += 1;
    if (word.dictationEnabled) dictation += 1;
  }
  return {
    total: words.length,
    practice,
    dictation,
    effective: poolWords(words, groups, pool).length,
  };
}

export function ledgerLead(counts: LedgerCounts, pool: PoolKind): string {
  return (
    `共 ${counts.total} 个词条，练习池勾选 ${counts.practice} 个、听写池勾选 ${counts.dictation} 个；` +
    `当前${poolLabel(pool)}实际出题 ${counts.effective} 个。两个池独立勾选、独立计算权重；` +
    "列表默认只显示当前池的有效词条，分组暂停会排除整组。"
  );
}

/** With `validOnly`, the filtered words the pool admits; otherwise all filtered words. */
export function shownWords(
  filtered: readonly Word[],
  groups: readonly WordGroup[],
  pool: PoolKind,
  validOnly: boolean,
): Word[] {
  return validOnly ? poolWords(filtered, groups, pool) : [...filtered];
}

export interface LedgerFilters {
  search: string;
  category: string;
  difficulty: number | null;
  mark: string;
}

/** One for each of category, difficulty and mark that is set; the search does not count. */
export function filterBadge(filters: LedgerFilters): number {
  return (
    (filters.category !== "" ? 1 : 0) +
    (filters.difficulty !== null ? 1 : 0) +
    (filters.mark !== "" ? 1 : 0)
  );
}

export function anyFilterSet(filters: LedgerFilters): boolean {
  return filters.search !== "" || filterBadge(filters) > 0;
}

/** The number of words in each group, by group id. */
export function groupCounts(words: readonly Word[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const word of words) {
    if (word.groupId) counts.set(word.groupId, (counts.get(word.groupId) ?? 0) + 1);
  }
  return counts;
}

export type LedgerView =
  | { kind: "loading" }
  | { kind: "empty-book" }
  | { kind: "paused-by-group" }
  | { kind: "none-checked" }
  | { kind: "no-match" }
  | { kind: "table" };

/** The first of the page's five cases that applies. */
export function ledgerView(input: {
  loading: boolean;
  words: readonly Word[];
  filtered: readonly Word[];
  shown: readonly Word[];
  pool: PoolKind;
  validOnly: boolean;
}): LedgerView {
  if (input.words.length === 0) return { kind: input.loading ? "loading" : "empty-book" };
  if (input.shown.length > 0) return { kind: "table" };
  if (input.validOnly && input.filtered.length > 0) {
    const someChecked = input.filtered.some((word) => isPoolFlag(word, input.pool));
    return { kind: someChecked ? "paused-by-group" : "none-checked" };
  }
  return { kind: "no-match" };
}

/** The first two meanings, with the count of all when there are more. */
export function meaningsSummary(meanings: readonly string[]): string {
  const head = meanings.slice(0, 2).join("；");
  return meanings.length > 2 ? `${head} 等 ${meanings.length} 项` : head;
}

/** The latest change time of all words, or null for none. */
export function latestUpdate(words: readonly Word[]): number | null {
  let latest: number | null = null;
  for (const word of words) if (latest === null || word.updatedAt > latest) latest = word.updatedAt;
  return latest;
}

/** The line above the table. */
export function ledgerMeta(input: {
  shown: number;
  effective: number;
  total: number;
  pool: PoolKind;
  validOnly: boolean;
  latest: number | null;
}): string {
  const of = input.validOnly ? input.effective : input.total;
  const scope = input.validOnly ? `（${poolLabel(input.pool)}有效勾选）` : "";
  const latest =
    input.latest === null
      ? ""
      : ` · 最近更新 ${new Date(input.latest).toLocaleDateString("zh-CN")}`;
  return `显示 ${input.shown} / ${of} 条${scope}${latest}`;
}
