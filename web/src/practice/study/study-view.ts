// What the study page derives from the address, the session and the answer input: plain
// functions, so that the page itself only wires them to the stores.

import { studyModes, type StudyMode } from "../study-modes";

/** A session the address names. */
export interface AddressSession {
  mode: StudyMode;
  category: string;
}

/** "/study?mode=due" and "/study?mode=wrong" name their modes, a non-empty category its own. */
export function addressSession(search: URLSearchParams): AddressSession | null {
  const mode = search.get("mode");
  if (mode === "due" || mode === "wrong") return { mode, category: "" };
  const category = search.get("category") ?? "";
  if (category !== "") return { mode: "category", category };
  return null;
}

/** Tells one address session from another: mode and category joined by a NUL character. */
export function sessionKey(session: AddressSession): string {
  return `${session.mode}\u0000${session.category}`;
}

export function isStudyMode(value: string): value is StudyMode {
  return (studyModes as readonly string[]).includes(value);
}

export function modeLabel(mode: StudyMode, category: string): string {
  switch (mode) {
    case "due":
      return "复习临期";
    case "dictation":
      return "听写模式";
    case "wrong":
      return "错题重练";
    case "category":
      return category !== "" ? category : "分类练习";
    default:
      return "无尽模式";
  }
}

/** The letters A to Z and a to z of a word; digits and other characters do not count. */
export function letterCount(word: string): number {
  return word.match(/[A-Za-z]/g)?.length ?? 0;
}

export type TypingSound = "key" | "backspace" | null;

/** The sound of one change of the answer input. */
export function typingSound(previous: string, next: string): TypingSound {
  if (next.length > previous.length) return "key";
  if (next.length < previous.length) return "backspace";
  return next !== previous ? "key" : null;
}
