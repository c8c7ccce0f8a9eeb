// Keeps this tab in step with the other tabs of the page in browser mode: once another tab has
// committed a change to the browser store, every store that shows stored data reads it again:
// the word book and its groups (which the word book page, the card reader and Today show), the
// settings, the statistics once computed, and the backup list. The practice session reads the
// book for each card itself; the write watch tells it that an earlier read is stale.

import { useEffect } from "react";
import { archiveStore } from "../../settings-page/archive-store";
import { settingsStore } from "../../settings/settings-store";
import { tabChanges, writeWatch, type TabChanges, type WriteWatch } from "../../shared/gateway";
import { statsStore } from "../../stats/stats-store";
import { wordBookStore } from "../../wordbook/wordbook-store";

/**
 * Reads again everything the stores show. A failed read keeps what the store showed before;
 * the word book and the statistics show their own load error, as on any load.
 */
export async function reloadStoredViews(): Promise<void> {
  // The statistics read the daily goal from the settings.
  await settingsStore
    .getState()
    .load()
    .catch(() => {});
  const statistics = statsStore.getState();
  await Promise.allSettled([
    wordBookStore.getState().load(),
    archiveStore.getState().loadBackups(),
    statistics.statistics === null ? null : statistics.refresh(),
  ]);
}

/**
 * Runs `reload` whenever another tab has committed a change; answers the unsubscribe. Changes
 * heard during a reload make one more pass after it, and so does a write of this tab that
 * crossed it: a read begun before that write may have put the older records back on show.
 */
export function followOtherTabs(
  changes: TabChanges = tabChanges,
  reload: () => Promise<void> = reloadStoredViews,
  watch: WriteWatch = writeWatch,
): () => void {
  let running = false;
  let pending = false;
  const run = async () => {
    pending = true;
    if (running) return;
    running = true;
    try {
      while (pending) {
        pending = false;
        const mark = watch.mark();
        await reload();
        if (!watch.unchangedSince(mark)) pending = true;
      }
    } finally {
      running = false;
    }
  };
  return changes.subscribe(() => void run());
}

/** Follows the other tabs while the page is mounted. */
export function useTabSync(): void {
  useEffect(() => followOtherTabs(), []);
}
