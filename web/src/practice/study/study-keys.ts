// The study page's keyboard table: which key does what in which phase.

import type { PracticePhase } from "../session-store";

export type StudyKeyAction = "speak" | "skip" | "next" | "focus" | "hint";

export interface StudyKeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  /** The key's target lies in an input, text area, select, button, link or editable element. */
  insideControl: boolean;
  phase: PracticePhase;
  speechReady: boolean;
  hasWord: boolean;
}

const afterAnswer: readonly PracticePhase[] = ["correct", "wrong", "skipped"];

/** The action of a key press by the first row that applies, or null for a key left alone. */
export function studyKeyAction(press: StudyKeyPress): StudyKeyAction | null {
  const { key, phase, insideControl } = press;
  const canSpeak = press.speechReady && press.hasWord;
  if (key === " " && (press.ctrlKey || press.metaKey) && canSpeak) return "speak";
  if (key === "Escape" && phase === "answering") return "skip";
  if (key === "Escape" && afterAnswer.includes(phase)) return "next";
  if (insideControl) return null;
  if (key === "/") return "focus";
  if (key === "h" || key === "H") return "hint";
  if ((key === "s" || key === "S") && !press.ctrlKey && !press.metaKey && !press.altKey) {
    return canSpeak ? "speak" : null;
  }
  if (key === "Enter" && phase === "answering") return "focus";
  if (key === "Enter" && afterAnswer.includes(phase)) return "next";
  return null;
}

const controlSelector =
  'input, textarea, select, button, a[href], [contenteditable]:not([contenteditable="false"])';
// Dialogs and the assistant's panel keep their keys: typing there must never act on the card.
const overlaySelector = '[role="dialog"], .modal-backdrop, .ai-layer';

function targetElement(target: EventTarget | null): Element | null {
  return target instanceof Element ? target : null;
}

export function isInsideControl(target: EventTarget | null): boolean {
  const element = targetElement(target);
  if (!element) return false;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  return element.closest(controlSelector) !== null;
}

export function isInsideOverlay(target: EventTarget | null): boolean {
  return targetElement(target)?.closest(overlaySelector) != null;
}
