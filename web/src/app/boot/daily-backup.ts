// The desktop's automatic backup, asked for on every boot; the back end makes at most one
// automatic copy per day key, so only the first boot of a local day writes a file.

import { toDayKey } from "../../shared/lib/calendar";
import { gateway } from "../../shared/gateway";

export const autoBackupWarning = "Quillpad 自动备份失败";

/** Starts the day's automatic backup without waiting for it; a failure is only a console warning. */
export function startDailyBackup(now: number = Date.now()): void {
  gateway.createBackup(toDayKey(now), now, false).catch((error: unknown) => {
    console.warn(autoBackupWarning, error);
  });
}
