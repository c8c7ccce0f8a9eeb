// What the assistant's tools need from stores that live beside it: the statistics store and the
// word-pack import of the word-book store. The tools reach them through this seam; the frame's
// wiring hands in the real stores, and until then the defaults answer that they are unavailable.

import type { ImportIssue } from "../shared/gateway";

export interface StatisticsSource {
  /** Computes the statistics afresh; never fails. */
  refresh(): Promise<void>;
  /** The last computed statistics (null when none) and the last failure. */
  current(): { statistics: unknown; error: string | null };
}

export interface VocabPackEntry {
  id: string;
  name: string;
  shortName: string;
}

export type PackGroupMode = "single" | "initial";

export interface VocabPackImport {
  inserted: number;
  updated: number;
  skipped: number;
  issues: ImportIssue[];
  /** The names of the groups that received the pack's words. */
  groups: string[];
}

export interface VocabPackSource {
  /** The packs of the word-pack manifest. */
  loadManifest(): Promise<VocabPackEntry[]>;
  importVocabPack(
    pack: VocabPackEntry,
    options: { groupMode: PackGroupMode },
  ): Promise<VocabPackImport>;
}

export interface AssistantSeams {
  statistics: StatisticsSource;
  packs: VocabPackSource;
}

export const seamTexts = {
  statisticsUnavailable: "统计数据暂不可用",
  packsUnavailable: "词包导入暂不可用",
} as const;

const unavailableSeams: AssistantSeams = {
  statistics: {
    refresh: async () => undefined,
    current: () => ({ statistics: null, error: null }),
  },
  packs: {
    loadManifest: () => Promise.reject(new Error(seamTexts.packsUnavailable)),
    importVocabPack: () => Promise.reject(new Error(seamTexts.packsUnavailable)),
  },
};

let current: AssistantSeams = unavailableSeams;

export function assistantSeams(): AssistantSeams {
  return current;
}

/** Hands the tools the real stores; a part left out keeps what it had. */
export function connectAssistantSeams(seams: Partial<AssistantSeams>): void {
  current = { ...current, ...seams };
}

/** Back to the unavailable defaults (tests). */
export function resetAssistantSeams(): void {
  current = unavailableSeams;
}
