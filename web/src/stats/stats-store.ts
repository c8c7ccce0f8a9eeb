// The last computed statistics for the Today and statistics pages, the settings page and the
// assistant. Nothing is kept between refreshes: each one reads every word, log and group again.

import { create } from "zustand";
import { gateway } from "../shared/gateway";
import { poolWords } from "../word-kit/pools";
import { settingsStore } from "../settings/settings-store";
import { computeStatistics, type Statistics } from "./statistics";
import { errorMessage } from "../shared/lib/error-message";
import { latestCalls } from "../shared/lib/latest";

export const statsLoadFailed = "统计数据加载失败";

export interface StatsState {
  statistics: Statistics | null;
  loading: boolean;
  error: string | null;
  /** Recomputes everything; a failure keeps the previous figures and sets `error`. Never rejects. */
  refresh: () => Promise<void>;
}

export const statsStore = create<StatsState>()((set) => {
  // Only the latest refresh may set the state: an older one that ends later would show older figures.
  const refreshes = latestCalls();
  return {
    statistics: null,
    loading: false,
    error: null,

    refresh: async () => {
      const current = refreshes.begin();
      set({ loading: true, error: null });
      try {
        const [words, logs, groups] = await Promise.all([
          gateway.listWords(),
          gateway.listReviewLogs(),
          gateway.listGroups(),
        ]);
        if (!current()) return;
        const { dailyGoal } = settingsStore.getState().settings;
        const statistics = computeStatistics(
          words,
          logs,
          Date.now(),
          dailyGoal,
          poolWords(words, groups, "practice"),
        );
        set({ statistics, loading: false });
      } catch (error) {
        if (!current()) return;
        set({ loading: false, error: errorMessage(error, statsLoadFailed) });
      }
    },
  };
});

/** The same store, under a hook's name for components. */
export const useStatsStore = statsStore;
