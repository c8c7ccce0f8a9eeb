// The ambient loop chooser: one button per loop (and off), the loop volume, what plays, and
// where the loops come from. It switches the player at once and saves the choice after.

import { Icon } from "../shared/kit";
import { uiStore } from "../shared/ui-store";
import { useReleaseSlider } from "../settings/release-slider";
import { ReleaseRange } from "../settings/ReleaseRange";
import { settingsStore, useSettingsStore, type SettingsPatch } from "../settings/settings-store";
import { ambientLoopFor, ambientLoops, ambientOff, type AmbientSound } from "./ambient-catalogue";
import { ambientPlayer } from "./ambient-player";

export const ambientSaveFailed = "环境音设置保存失败";

function saveAmbient(patch: SettingsPatch): void {
  settingsStore
    .getState()
    .update(patch)
    .catch((error: unknown) => {
      const message = error instanceof Error && error.message ? error.message : ambientSaveFailed;
      uiStore.getState().pushToast(message, "error");
    });
}

interface OptionProps {
  active: boolean;
  label: string;
  en: string;
  icon: Parameters<typeof Icon>[0]["name"];
  ariaLabel: string;
  onChoose: () => void;
}

function AmbientOption({ active, label, en, icon, ariaLabel, onChoose }: OptionProps) {
  return (
    <button
      type="button"
      className={active ? "ambient-option is-active" : "ambient-option"}
      aria-pressed={active}
      aria-label={ariaLabel}
      onClick={onChoose}
    >
      <span className="ambient-option__icon">
        <Icon name={icon} size={20} />
      </span>
      <span className="ambient-option__label">{label}</span>
      <span className="ambient-option__en">{en}</span>
    </button>
  );
}

export function AmbientPicker() {
  const ambientSound = useSettingsStore((state) => state.settings.ambientSound);
  const storedVolume = useSettingsStore((state) => state.settings.ambientVolume);
  const slider = useReleaseSlider(
    storedVolume,
    (value) => ambientPlayer.setVolume(value),
    (value) => saveAmbient({ ambientVolume: value }),
  );

  const choose = (id: AmbientSound) => {
    ambientPlayer.sync(id, slider.value);
    saveAmbient({ ambientSound: id });
  };

  const playing = ambientLoopFor(ambientSound);
  return (
    <div className="ambient-picker">
      <div className="ambient-options" role="group" aria-label="环境音选择">
        <AmbientOption
          active={ambientSound === ambientOff}
          label="关闭"
          en="QUIET"
          icon="mute"
          ariaLabel="关闭环境音"
          onChoose={() => choose(ambientOff)}
        />
        {ambientLoops.map((loop) => (
          <AmbientOption
            key={loop.id}
            active={ambientSound === loop.id}
            label={loop.label}
            en={loop.en}
            icon={loop.icon}
            ariaLabel={`环境音：${loop.label}`}
            onChoose={() => choose(loop.id)}
          />
        ))}
      </div>

      <div className="ambient-volume setting-row">
        <div className="setting-row__head">
          <strong>环境音音量</strong>
          <p>与打字机音效、朗读音量相互独立；切换或关闭时自动淡出。</p>
        </div>
        <ReleaseRange
          slider={slider}
          label="环境音音量"
          shown={`${Math.round(slider.value * 100)}%`}
        />
      </div>

      <p className="ambient-state">
        {playing ? `正在播放：${playing.label} · ${playing.en}` : "环境音已关闭"}
      </p>
      <p className="ambient-hint">
        首次选择后若没有声音，点按页面任意位置即可解锁播放；重启后会尝试恢复上次的环境音。
      </p>

      <details className="ambient-credits">
        <summary>声音来源与许可</summary>
        <ul>
          {ambientLoops.map((loop) => (
            <li key={loop.id}>
              <strong>{loop.label}</strong> {loop.credit}
            </li>
          ))}
        </ul>
        <p>
          六段环境音都不是录音，而是由 Quillpad 项目用 SoX
          从噪声、正弦音与随机脉冲合成，并首尾交叉淡化成无缝循环。全部以 CC0 1.0
          公共领域贡献发布，使用时无需署名。完整说明与许可链接见与音频同目录的 ambient/CREDITS.md。
        </p>
      </details>
    </div>
  );
}
