// How the settings page reports outcomes: a notice with the error's own message, or the
// action's fallback text when the error carries none.

import { uiStore, type ToastTone } from "../shared/ui-store";
import { settingsStore, type SettingsPatch } from "../settings/settings-store";
import { errorMessage } from "../shared/lib/error-message";

export const settingsSaveFailed = "设置保存失败";

export function notify(message: string, tone: ToastTone = "success"): void {
  uiStore.getState().pushToast(message, tone);
}

export function notifyFailure(error: unknown, fallback: string): void {
  notify(errorMessage(error, fallback), "error");
}

/** Saves a settings change; a failed write is reported (the store has already rolled back). */
export function saveSettings(patch: SettingsPatch): Promise<void> {
  return settingsStore
    .getState()
    .update(patch)
    .catch((error: unknown) => notifyFailure(error, settingsSaveFailed));
}
