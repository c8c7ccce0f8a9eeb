// The group manager's arithmetic: which words a saved selection adds to a group and which it
// takes out, and the notice that reports it.

import type { Word } from "../../shared/records";

export interface GroupChanges {
  /** Selected words not yet in the group, words of other groups included. */
  additions: string[];
  /** Words of the group no longer selected. */
  removals: string[];
}

export function groupChanges(
  words: readonly Word[],
  groupId: string,
  selection: ReadonlySet<string>,
): GroupChanges {
  const additions: string[] = [];
  const removals: string[] = [];
  for (const word of words) {
    const member = word.groupId === groupId;
    if (selection.has(word.id) && !member) additions.push(word.id);
    else if (!selection.has(word.id) && member) removals.push(word.id);
  }
  return { additions, removals };
}

export function groupUpdateMessage(name: string, added: number, removed: number): string {
  const parts = [];
  if (added > 0) parts.push(`加入 ${added} 个`);
  if (removed > 0) parts.push(`移出 ${removed} 个`);
  return parts.length === 0 ? "分组没有变化" : `「${name}」已更新：${parts.join("，")}`;
}

export function groupSelectionSummary(selected: number, changes: GroupChanges): string {
  const { additions, removals } = changes;
  const detail =
    additions.length === 0 && removals.length === 0
      ? " · 暂无改动"
      : ` · 将加入 ${additions.length} 个，移出 ${removals.length} 个`;
  return `已选 ${selected} 个${detail}`;
}

const wordCollator = new Intl.Collator("en", { sensitivity: "base" });

/** The words sorted by their spelling, ignoring case and accents. */
export function sortByWord(words: readonly Word[]): Word[] {
  return [...words].sort((a, b) => wordCollator.compare(a.word, b.word));
}
