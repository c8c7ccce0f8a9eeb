// The sound switch shown in the sidebar and on the study page: writes the setting, then switches
// the effect player. Each place gives its own look for the two states.

import { Icon } from "../shared/kit";
import { uiStore } from "../shared/ui-store";
import { settingsStore, useSettingsStore } from "../settings/settings-store";
import { effectPlayer } from "./effect-player";

export const soundSaveFailed = "音效设置保存失败";

export interface SoundToggleLook {
  className: string;
  title: string;
  label: string;
}

export interface SoundToggleProps {
  on: SoundToggleLook;
  off: SoundToggleLook;
}

export function SoundToggle({ on, off }: SoundToggleProps) {
  const soundEnabled = useSettingsStore((state) => state.settings.soundEnabled);
  const look = soundEnabled ? on : off;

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
      className={look.className}
      aria-pressed={soundEnabled}
      title={look.title}
      onClick={() => void toggle()}
    >
      <Icon name={soundEnabled ? "sound" : "mute"} size={16} />
      <span>{look.label}</span>
    </button>
  );
}
