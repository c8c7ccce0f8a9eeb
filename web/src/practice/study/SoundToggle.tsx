// The study page's own sound switch: writes the setting, then switches the effect player.

import { Icon } from "../../app/kit";
import { uiStore } from "../../app/ui-store";
import { settingsStore, useSettingsStore } from "../../settings/settings-store";
import { effectPlayer } from "../../sound/effect-player";

export const soundSaveFailed = "音效设置保存失败";

export function SoundToggle() {
  const soundEnabled = useSettingsStore((state) => state.settings.soundEnabled);

  const toggle = async () => {
    const next = !settingsStore.getState().settings.soundEnabled;
    try {
      await settingsStore.getState().update({ soundEnabled: next });
    } catch {
      uiStore.getState().pushToast(soundSaveFailed, "error");
      return;
    }
    effectPlayer.setEnabled(next);
  };

  return (
    <button
      type="button"
      className={`sound-status ${soundEnabled ? "is-on" : "is-off"}`}
      title="切换音效"
      aria-pressed={soundEnabled}
      onClick={() => void toggle()}
    >
      <Icon name={soundEnabled ? "sound" : "mute"} size={16} />
      <span>{soundEnabled ? "音效 ON" : "音效 OFF"}</span>
    </button>
  );
}
