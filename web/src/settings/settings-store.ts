// The one place every page reads and changes settings. A change shows at once and is written in
// the background; when any of its writes fails, the whole previous object comes back.

import { create } from "zustand";
import { gateway } from "../shared/gateway";
import {
  defaultSettings,
  parseSettings,
  settingKeys,
  settingToString,
  type AppSettings,
  type SettingField,
  type StoredSettings,
} from "./settings-model";

export type SettingsPatch = Partial<AppSettings>;

export interface SettingsState {
  settings: AppSettings;
  /** False until the first `load` or `hydrate`. */
  loaded: boolean;
  /** Reads the whole stored map; a failure is passed on and leaves the state as it was. */
  load: () => Promise<void>;
  /** Takes a map already read, without asking the back end. */
  hydrate: (stored: StoredSettings) => void;
  /**
   * Lays the patch over the settings at once, then writes every field it names (also an
   * unchanged one) with one time stamp. Values are kept exactly as given; the clamps of
   * `parseSettings` apply at the next `load`.
   */
  update: (patch: SettingsPatch) => Promise<void>;
}

function isSettingField(key: string): key is SettingField {
  return Object.hasOwn(settingKeys, key);
}

export const settingsStore = create<SettingsState>()((set, get) => ({
  settings: { ...defaultSettings },
  loaded: false,

  load: async () => {
    const stored = await gateway.getSettings();
    set({ settings: parseSettings(stored), loaded: true });
  },

  hydrate: (stored) => {
    set({ settings: parseSettings(stored), loaded: true });
  },

  update: async (patch) => {
    const fields = Object.keys(patch).filter(
      (key): key is SettingField => isSettingField(key) && patch[key] !== undefined,
    );
    const previous = get().settings;
    const changes = Object.fromEntries(fields.map((field) => [field, patch[field]]));
    const next: AppSettings = { ...previous, ...changes };
    set({ settings: next });

    const now = Date.now();
    try {
      await Promise.all(
        fields.map((field) =>
          gateway.setSetting(settingKeys[field], settingToString(next[field]), now),
        ),
      );
    } catch (error) {
      set({ settings: previous });
      throw error;
    }
  },
}));

/** The same store, under a hook's name for components. */
export const useSettingsStore = settingsStore;
