import { Icon } from "../shared/kit";
import { SpeakButton, useSpeechAvailable, useSpeechBackend } from "../word-kit/display";
import { useReleaseSlider } from "../settings/release-slider";
import { ReleaseRange } from "../settings/ReleaseRange";
import { useSettingsStore } from "../settings/settings-store";
import type { SpeechAccent } from "../settings/settings-model";
import { effectPlayer } from "../sound/effect-player";
import { speechService } from "../sound/speech-service";
import { pronunciationDescription } from "./host-texts";
import { saveSettings } from "./notify";
import { PanelHead, SettingRow, ToggleRow } from "./PanelHead";

const accentOptions: ReadonlyArray<[SpeechAccent, string]> = [
  ["auto", "自动（优先美音）"],
  ["us", "美音 en-US"],
  ["gb", "英音 en-GB"],
];

const percent = (value: number) => `${Math.round(value * 100)}%`;

export function SoundPanel() {
  const settings = useSettingsStore((state) => state.settings);
  const available = useSpeechAvailable();
  const backend = useSpeechBackend();
  const speechOff = !settings.pronunciationEnabled || !available;

  const soundVolume = useReleaseSlider(
    settings.soundVolume,
    (value) => {
      effectPlayer.setVolume(value);
      void effectPlayer.playKey();
    },
    (value) => void saveSettings({ soundVolume: value }),
  );
  const speechRate = useReleaseSlider(
    settings.speechRate,
    (value) => void speechService.configure({ rate: value }),
    (value) => void saveSettings({ speechRate: value }),
  );
  const speechVolume = useReleaseSlider(
    settings.speechVolume,
    (value) => void speechService.configure({ volume: value }),
    (value) => void saveSettings({ speechVolume: value }),
  );

  return (
    <section className="panel settings-panel">
      <PanelHead eyebrow="SOUND" title="声音">
        <SpeakButton text="vocabulary" variant="row" showLabel label="试听" />
        <Icon name={settings.soundEnabled ? "sound" : "mute"} size={18} />
      </PanelHead>
      <div className="setting-list">
        <ToggleRow
          checked={settings.soundEnabled}
          onChange={(soundEnabled) => {
            effectPlayer.setEnabled(soundEnabled);
            void saveSettings({ soundEnabled });
          }}
          label="打字机音效"
          description="按键、退格、提交、正确与错误反馈音。"
        />
        <SettingRow stack title="音效音量" description="音效文件缺失时自动合成短音，不会阻塞答题。">
          <ReleaseRange
            slider={soundVolume}
            label="音效音量"
            shown={percent(soundVolume.value)}
            disabled={!settings.soundEnabled}
          />
        </SettingRow>

        <div className="setting-divider" />

        <ToggleRow
          checked={settings.pronunciationEnabled}
          onChange={(pronunciationEnabled) => {
            if (!pronunciationEnabled) speechService.stop();
            void saveSettings({ pronunciationEnabled });
          }}
          label="单词朗读"
          description={pronunciationDescription(speechService.isSupported(), available, backend)}
          disabled={!available}
        />
        <ToggleRow
          checked={settings.autoPronounceEnabled}
          onChange={(autoPronounceEnabled) => void saveSettings({ autoPronounceEnabled })}
          label="答对后自动朗读"
          description="答对或揭示答案后，等反馈音效播完再朗读；关闭后仍可手动朗读。"
          disabled={speechOff}
        />
        <SettingRow stack title="朗读语速" description="0.50× 最慢，1.50× 最快。">
          <ReleaseRange
            slider={speechRate}
            label="朗读语速"
            shown={`${speechRate.value.toFixed(2)}×`}
            min={0.5}
            max={1.5}
            disabled={speechOff}
          />
        </SettingRow>
        <SettingRow stack title="朗读音量" description="只影响系统语音，不影响打字机音效。">
          <ReleaseRange
            slider={speechVolume}
            label="朗读音量"
            shown={percent(speechVolume.value)}
            disabled={speechOff}
          />
        </SettingRow>
        <SettingRow title="语音口音" description="优先使用对应的系统英文语音，没有时自动回退。">
          <select
            className="input input--select"
            aria-label="语音口音"
            value={settings.speechAccent}
            disabled={speechOff}
            onChange={(event) =>
              void saveSettings({ speechAccent: event.target.value as SpeechAccent })
            }
          >
            {accentOptions.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </SettingRow>
      </div>
    </section>
  );
}
