// The card reader's pure rules: which words form the deck, where a turn lands, how a scope of
// words counts as chosen, how the position reads, and which keys turn the cards.

import type { ReviewResult, Word, WordMark } from "../shared/records";

export type TurnDirection = "next" | "previous";
export type ScopeState = "none" | "partial" | "all";

/** The words in the study scope, in the word book's order: creation time, then id. */
export function studyDeck(words: readonly Word[]): Word[] {
  return words
    .filter((word) => word.studyEnabled)
    .sort((a, b) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

/**
 * The index a turn lands on: -1 for an empty deck; from no position (-1), "next" gives the first
 * card and "previous" the last; otherwise one step, wrapping round at both ends.
 */
export function stepIndex(index: number, length: number, direction: TurnDirection): number {
  if (length <= 0) return -1;
  if (index < 0 || index >= length) return direction === "next" ? 0 : length - 1;
  const step = direction === "next" ? 1 : -1;
  return (index + step + length) % length;
}

export function scopeState(selected: number, total: number): ScopeState {
  if (total <= 0 || selected <= 0) return "none";
  return selected >= total ? "all" : "partial";
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** "01 / 12": the one-based position (at least 1) and the deck size, two digits each. */
export function positionLabel(index: number, length: number): string {
  return `${pad2(Math.max(1, index + 1))} / ${pad2(length)}`;
}

/**
 * The card to show once the deck is known: none for an empty deck, the current card while it is
 * in the deck, else the remembered card when it is in the deck, else the first.
 */
export function resolvePosition(
  deck: readonly Pick<Word, "id">[],
  position: string | null,
  remembered: string | null,
): string | null {
  if (deck.length === 0) return null;
  if (position !== null && deck.some((word) => word.id === position)) return position;
  if (remembered !== null && deck.some((word) => word.id === remembered)) return remembered;
  return deck[0]!.id;
}

export interface ReaderKeyPress {
  key: string;
  repeat: boolean;
  defaultPrevented: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  target: EventTarget | null;
}

const nextKeys = new Set(["ArrowRight", "ArrowDown", "PageDown", " "]);
const previousKeys = new Set(["ArrowLeft", "ArrowUp", "PageUp"]);
const fieldSelector = 'input, textarea, select, [contenteditable]:not([contenteditable="false"])';

/** The turn a key asks for, or null for a key the reader leaves alone. */
export function readerKeyAction(press: ReaderKeyPress): TurnDirection | null {
  if (press.defaultPrevented || press.repeat) return null;
  if (press.ctrlKey || press.altKey || press.metaKey) return null;
  const direction = nextKeys.has(press.key)
    ? "next"
    : previousKeys.has(press.key)
      ? "previous"
      : null;
  if (!direction) return null;
  const target = press.target instanceof Element ? press.target : null;
  if (target) {
    if (target instanceof HTMLElement && target.isContentEditable) return null;
    if (target.closest(fieldSelector)) return null;
    // Space presses a focused button or follows a link; it must not also turn the card.
    if (press.key === " " && target.closest("button, a[href]")) return null;
  }
  return direction;
}

export const markLabels: readonly { mark: Exclude<WordMark, "none">; label: string }[] = [
  { mark: "starred", label: "收藏" },
  { mark: "later", label: "稍后再看" },
  { mark: "mastered", label: "已掌握" },
];

export const markIcons = { starred: "star", later: "bookmark", mastered: "check" } as const;

export function markLabel(mark: WordMark): string {
  return markLabels.find((entry) => entry.mark === mark)?.label ?? "未标记";
}

export const resultLabels: Readonly<Record<ReviewResult, string>> = {
  correct: "答对",
  correct_with_hint: "提示后答对",
  wrong: "答错",
  skipped: "跳过",
};
