// The settings page's data chores: the backup list and its folder, making and restoring a
// backup, resetting all learning progress, and saving the diagnostics log. Each busy flag makes
// a repeated press wait for the command already running; failures reach the caller unchanged.

import { create } from "zustand";
import { exportDiagnostics } from "../shared/diagnostics/diagnostics-log";
import { gateway, isDesktop, type BackupInfo } from "../shared/gateway";
import { toDayKey } from "../shared/lib/calendar";

/** True when the page runs in the desktop window (not on the browser store). */
export const onDesktop: boolean = isDesktop;

/** How long after a restore the page reloads itself (ms). */
export const reloadAfterRestoreMs = 700;

/** The page reload after a restore, kept apart so that tests can watch it. */
export const pageReloader = {
  reload: (): void => window.location.reload(),
};

export interface ArchiveState {
  backups: BackupInfo[];
  backupDir: string;
  backingUp: boolean;
  restoring: boolean;
  resetting: boolean;

  /** Reads the list and the folder together; both are kept only when both answer. */
  loadBackups: () => Promise<void>;
  /** Makes a manual backup and answers it; null while one is already running. */
  backupNow: () => Promise<BackupInfo | null>;
  /** Restores a backup and answers its safety copy; null while a restore is running. */
  restore: (fileName: string) => Promise<BackupInfo | null>;
  /**
   * Resets every word's learning progress, then runs `afterReset` (the stores that must start
   * over), all under the busy flag; false while a reset is running.
   */
  resetProgress: (afterReset?: () => Promise<void>) => Promise<boolean>;
  /** Saves the diagnostics log; answers the saved path, or null when the save was cancelled. */
  saveDiagnostics: () => Promise<string | null>;
}

export const archiveStore = create<ArchiveState>()((set, get) => {
  /** Runs `work` under a busy flag; answers `idle` without running it while the flag is set. */
  const whileBusy = async <T, I>(
    flag: "backingUp" | "restoring" | "resetting",
    idle: I,
    work: () => Promise<T>,
  ): Promise<T | I> => {
    if (get()[flag]) return idle;
    set({ [flag]: true });
    try {
      return await work();
    } finally {
      set({ [flag]: false });
    }
  };

  return {
    backups: [],
    backupDir: "",
    backingUp: false,
    restoring: false,
    resetting: false,

    loadBackups: async () => {
      const [backups, backupDir] = await Promise.all([
        gateway.listBackups(),
        gateway.getBackupDir(),
      ]);
      set({ backups, backupDir });
    },

    backupNow: () =>
      whileBusy("backingUp", null, async () => {
        const now = Date.now();
        return gateway.createBackup(toDayKey(now), now, true);
      }),

    restore: (fileName) =>
      whileBusy("restoring", null, async () => {
        const now = Date.now();
        return gateway.restoreBackup(fileName, toDayKey(now), now);
      }),

    resetProgress: (afterReset) =>
      whileBusy("resetting", false, async () => {
        await gateway.resetProgress(Date.now());
        await afterReset?.();
        return true;
      }),

    saveDiagnostics: () =>
      exportDiagnostics((name, content) => gateway.saveJsonFile(name, content)),
  };
});

export const useArchiveStore = archiveStore;
