import { useSettingsStore, settingsStore } from "../../settings/settings-store";
import { effectPlayer } from "../../sound/effect-player";
import { Icon } from "../kit";
import { uiStore } from "../ui-store";

export const soundSaveFailed = "音效设置保存失败";

export function SidebarSoundToggle() {
  const on = useSettingsStore((state) => state.settings.soundEnabled);

  const toggle = async () => {
    const next = !settingsStore.getState().settings.soundEnabled;
    try {
      await settingsStore.getState().update({ soundEnabled: next });
      effectPlayer.setEnabled(next);
    } catch {
      uiStore.getState().pushToast(soundSaveFailed, "error");
    }
  };

  return (
    <button
      type="button"
      className={on ? "sound-toggle sound-toggle--on" : "sound-toggle"}
      aria-pressed={on}
      title={on ? "关闭音效" : "开启音效"}
      onClick={() => void toggle()}
    >
      <Icon name={on ? "sound" : "mute"} size={16} />
      <span>{on ? "音效开启" : "音效关闭"}</span>
    </button>
  );
}
