// The two learning tracks of a word: which words a track admits (its switch and the group
// rule) and which learning state it reads and writes.

import {
  stateFields,
  type PoolKind,
  type Word,
  type WordGroup,
  type WordState,
} from "../shared/records";

type PoolFields = Pick<Word, "enabled" | "dictationEnabled" | "groupId">;

/** The switch that admits a word to the pool of the kind. */
export function isPoolFlag(
  word: Pick<Word, "enabled" | "dictationEnabled">,
  kind: PoolKind,
): boolean {
  return kind === "dictation" ? word.dictationEnabled : word.enabled;
}

/** `groupEnabled` answers a group's switch, or undefined when no such group exists. */
function admits(
  word: PoolFields,
  kind: PoolKind,
  groupEnabled: (groupId: string) => boolean | undefined,
): boolean {
  if (!isPoolFlag(word, kind)) return false;
  if (word.groupId === null || word.groupId === "") return true;
  // A word whose group was deleted meanwhile stays in its pools.
  return groupEnabled(word.groupId) ?? true;
}

export function inPool(
  word: PoolFields,
  groups: readonly WordGroup[],
  kind: PoolKind = "practice",
): boolean {
  return admits(word, kind, (groupId) => groups.find((group) => group.id === groupId)?.enabled);
}

/** The words the pool of the kind admits, in their given order. */
export function poolWords<T extends PoolFields>(
  words: readonly T[],
  groups: readonly WordGroup[],
  kind: PoolKind = "practice",
): T[] {
  const enabledById = new Map<string, boolean>();
  // The first group with an id decides, as a search through the list would.
  for (const group of groups) {
    if (!enabledById.has(group.id)) enabledById.set(group.id, group.enabled);
  }
  return words.filter((word) => admits(word, kind, (groupId) => enabledById.get(groupId)));
}

/** The learning state the kind reads. */
export function modeState(word: Word, kind: PoolKind): WordState {
  return kind === "dictation" ? word.dictationState : word;
}

/** The word as the kind sees it: in dictation its flat state fields are those of `dictationState`. */
export function modeView(word: Word, kind: PoolKind): Word {
  if (kind === "practice") return word;
  return { ...word, ...stateFields(word.dictationState) };
}

/** The word to store after grading `modeView` of it: only the kind's own state changes. */
export function applyGradedState(word: Word, graded: Word, kind: PoolKind): Word {
  if (kind === "practice") return graded;
  return { ...word, dictationState: stateFields(graded), updatedAt: graded.updatedAt };
}
