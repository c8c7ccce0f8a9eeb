// Keeps the sound and speech services in step with the settings store, and unlocks audio on the
// learner's first input (browsers keep audio silent until then).

import { useEffect } from "react";
import { useSettingsStore } from "../../settings/settings-store";
import { ambientPlayer } from "../../sound/ambient-player";
import { effectPlayer } from "../../sound/effect-player";
import { speechService } from "../../sound/speech-service";

/** Passes the current settings on from the first render, and again whenever one of them changes. */
export function useServiceSync(): void {
  const soundEnabled = useSettingsStore((state) => state.settings.soundEnabled);
  const soundVolume = useSettingsStore((state) => state.settings.soundVolume);
  const ambientSound = useSettingsStore((state) => state.settings.ambientSound);
  const ambientVolume = useSettingsStore((state) => state.settings.ambientVolume);
  const speechRate = useSettingsStore((state) => state.settings.speechRate);
  const speechVolume = useSettingsStore((state) => state.settings.speechVolume);
  const speechAccent = useSettingsStore((state) => state.settings.speechAccent);

  useEffect(() => {
    effectPlayer.setEnabled(soundEnabled);
    effectPlayer.setVolume(soundVolume);
  }, [soundEnabled, soundVolume]);

  useEffect(() => {
    ambientPlayer.sync(ambientSound, ambientVolume);
  }, [ambientSound, ambientVolume]);

  useEffect(() => {
    void speechService.configure({ rate: speechRate, volume: speechVolume, accent: speechAccent });
  }, [speechRate, speechVolume, speechAccent]);
}

/** The first pointer press and the first key press each unlock the effect player once. */
export function useAudioUnlock(): void {
  useEffect(() => {
    const unlock = () => effectPlayer.unlock();
    window.addEventListener("pointerdown", unlock, { once: true });
    window.addEventListener("keydown", unlock, { once: true });
    return () => {
      window.removeEventListener("pointerdown", unlock);
      window.removeEventListener("keydown", unlock);
    };
  }, []);
}
