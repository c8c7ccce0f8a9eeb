// The whole book as one JSON text: how the browser store kept it before each kind of record had
// an object store of its own, and how it still keeps a backup. Reading such a text repairs what
// an older page left out, and gives every record a key it can be stored under, so nothing the
// learner had is dropped when the text becomes records.

import {
  createId,
  isWordMark,
  sanitizeWordState,
  type ReviewLog,
  type Word,
  type WordGroup,
} from "../records";
import type { Settings } from "./types";

/** The records of one book. */
export interface Book {
  words: Word[];
  groups: WordGroup[];
  logs: ReviewLog[];
  settings: Settings;
}

export function emptyBook(): Book {
  return { words: [], groups: [], logs: [], settings: {} };
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The entries of a stored list that are records at all; anything else is dropped. */
function recordEntries(value: unknown): Record<string, unknown>[] {
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
}

/**
 * The records with a usable, distinct text id each: a record without one, or with one an earlier
 * record already took, gets a fresh id instead of being lost or written over.
 */
function withDistinctIds<T extends Record<string, unknown>>(records: T[], prefix: string): T[] {
  const seen = new Set<string>();
  return records.map((record) => {
    const id = record.id;
    if (typeof id === "string" && id !== "" && !seen.has(id)) {
      seen.add(id);
      return record;
    }
    const fresh = createId(prefix);
    seen.add(fresh);
    return { ...record, id: fresh };
  });
}

/** A stored word with the switches, group, mark and dictation state an older page left out. */
export function repairStoredWord(stored: Record<string, unknown>, now: number): Word {
  const enabled = stored.enabled !== false;
  const fallback = typeof stored.nextReviewAt === "number" ? stored.nextReviewAt : now;
  return {
    ...stored,
    enabled,
    dictationEnabled:
      typeof stored.dictationEnabled === "boolean" ? stored.dictationEnabled : enabled,
    dictationState: sanitizeWordState(stored.dictationState, fallback),
    studyEnabled: stored.studyEnabled !== false,
    groupId: (stored.groupId as string | null | undefined) ?? null,
    mark: isWordMark(stored.mark) ? stored.mark : "none",
  } as Word;
}

/** The parsed book text as records (`now` stands in for a missing review time). */
export function bookFromValue(parsed: Record<string, unknown>, now: number): Book {
  const settings = isPlainObject(parsed.settings) ? parsed.settings : {};
  return {
    words: withDistinctIds(recordEntries(parsed.words), "w_").map((w) => repairStoredWord(w, now)),
    groups: withDistinctIds(recordEntries(parsed.groups), "g_") as unknown as WordGroup[],
    logs: withDistinctIds(recordEntries(parsed.logs), "log_") as unknown as ReviewLog[],
    settings: settings as Settings,
  };
}

/** A stored book text as records; a text that is no book reads as the empty one. */
export function parseBookText(text: string | null, now: number): Book {
  if (text === null) return emptyBook();
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return emptyBook();
  }
  return isPlainObject(parsed) ? bookFromValue(parsed, now) : emptyBook();
}

/** The book as one text, in the form a backup keeps it. */
export function bookText(book: Book): string {
  return JSON.stringify({
    words: book.words,
    groups: book.groups,
    logs: book.logs,
    settings: book.settings,
  });
}

/** A backup as the earlier layout kept it: its time and its book text, under its file name. */
export interface StoredBackup {
  createdAt: number;
  data: string;
}

/** The earlier layout's backup text as name → backup; anything unreadable is left out. */
export function parseBackupsText(text: string | null): Record<string, StoredBackup> {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text ?? "{}");
  } catch {
    return {};
  }
  if (!isPlainObject(parsed)) return {};
  const backups: Record<string, StoredBackup> = {};
  for (const [name, entry] of Object.entries(parsed)) {
    if (!isPlainObject(entry) || typeof entry.data !== "string") continue;
    const createdAt = typeof entry.createdAt === "number" ? entry.createdAt : 0;
    backups[name] = { createdAt, data: entry.data };
  }
  return backups;
}
