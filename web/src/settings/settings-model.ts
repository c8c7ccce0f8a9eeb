// The learner's settings as one typed object. Each field is stored as one text entry of the
// back end's settings map under its snake_case key; reading a stored map never fails: a text
// that cannot be read gives the field's default, and numbers are held to their ranges.

import { clamp } from "../shared/lib/clamp";

/** The ids of the ambient loops a stored "ambient_sound" may name ("off" means none). */
export const ambientSoundIds = [
  "rain",
  "coffee-shop",
  "fireplace",
  "birds",
  "summer-night",
  "wind",
] as const;

export type AmbientSoundId = (typeof ambientSoundIds)[number];
export type AmbientSound = "off" | AmbientSoundId;
export type SpeechAccent = "auto" | "us" | "gb";
export type Theme = "paper";

export interface AppSettings {
  soundEnabled: boolean;
  soundVolume: number;
  ambientSound: AmbientSound;
  ambientVolume: number;
  pronunciationEnabled: boolean;
  autoPronounceEnabled: boolean;
  speechRate: number;
  speechVolume: number;
  speechAccent: SpeechAccent;
  theme: Theme;
  dailyGoal: number;
  hintEnabled: boolean;
  autoNextQuestion: boolean;
  defaultStudyCategory: string;
  defaultStudyDifficulty: number;
  learnAutoSpeak: boolean;
  learnListenOnly: boolean;
}

export type SettingField = keyof AppSettings;

/** The stored key of every field. */
export const settingKeys = {
  soundEnabled: "sound_enabled",
  soundVolume: "sound_volume",
  ambientSound: "ambient_sound",
  ambientVolume: "ambient_volume",
  pronunciationEnabled: "pronunciation_enabled",
  autoPronounceEnabled: "auto_pronounce_enabled",
  speechRate: "speech_rate",
  speechVolume: "speech_volume",
  speechAccent: "speech_accent",
  theme: "theme",
  dailyGoal: "daily_goal",
  hintEnabled: "hint_enabled",
  autoNextQuestion: "auto_next_question",
  defaultStudyCategory: "default_study_category",
  defaultStudyDifficulty: "default_study_difficulty",
  learnAutoSpeak: "learn_auto_speak",
  learnListenOnly: "learn_listen_only",
} as const satisfies Record<SettingField, string>;

export const defaultSettings: Readonly<AppSettings> = Object.freeze({
  soundEnabled: true,
  soundVolume: 0.55,
  ambientSound: "off",
  ambientVolume: 0.35,
  pronunciationEnabled: true,
  autoPronounceEnabled: true,
  speechRate: 0.9,
  speechVolume: 1,
  speechAccent: "auto",
  theme: "paper",
  dailyGoal: 20,
  hintEnabled: true,
  autoNextQuestion: false,
  defaultStudyCategory: "",
  defaultStudyDifficulty: 0,
  learnAutoSpeak: false,
  learnListenOnly: false,
});

/** The stored settings map: stored key to text. */
export type StoredSettings = Readonly<Record<string, string | undefined>>;

/** "true" and "false" are read; any other text (or none) gives the fallback. */
function readFlag(text: unknown, fallback: boolean): boolean {
  if (text === "true") return true;
  if (text === "false") return false;
  return fallback;
}

/**
 * A stored text read as the page script reads a number: blanks around it are ignored, a text
 * of blanks only is 0, and hexadecimal, octal and binary prefixes are accepted. An absent or
 * empty text, or one whose value is not finite, gives the fallback.
 */
function readNumber(text: unknown, fallback: number): number {
  if (typeof text !== "string" || text === "") return fallback;
  const value = Number(text);
  return Number.isFinite(value) ? value : fallback;
}

function readAmbientSound(text: unknown): AmbientSound {
  return (ambientSoundIds as readonly unknown[]).includes(text) ? (text as AmbientSoundId) : "off";
}

function readAccent(text: unknown): SpeechAccent {
  return text === "us" || text === "gb" ? text : "auto";
}

/** Turns the stored map into valid settings; keys it does not know are ignored. */
export function parseSettings(stored: StoredSettings): AppSettings {
  const text = (field: SettingField): unknown => {
    const key = settingKeys[field];
    return Object.hasOwn(stored, key) ? stored[key] : undefined;
  };
  const flag = (field: SettingField & keyof PickByType<boolean>): boolean =>
    readFlag(text(field), defaultSettings[field]);
  const number = (field: SettingField & keyof PickByType<number>): number =>
    readNumber(text(field), defaultSettings[field]);
  const category = text("defaultStudyCategory");

  return {
    soundEnabled: flag("soundEnabled"),
    soundVolume: clamp(number("soundVolume"), 0, 1),
    ambientSound: readAmbientSound(text("ambientSound")),
    ambientVolume: clamp(number("ambientVolume"), 0, 1),
    pronunciationEnabled: flag("pronunciationEnabled"),
    autoPronounceEnabled: flag("autoPronounceEnabled"),
    speechRate: clamp(number("speechRate"), 0.5, 1.5),
    speechVolume: clamp(number("speechVolume"), 0, 1),
    speechAccent: readAccent(text("speechAccent")),
    theme: "paper",
    // Math.round takes halves upward (2.5 to 3, -2.5 to -2).
    dailyGoal: Math.max(1, Math.round(number("dailyGoal"))),
    hintEnabled: flag("hintEnabled"),
    autoNextQuestion: flag("autoNextQuestion"),
    defaultStudyCategory: typeof category === "string" ? category : "",
    defaultStudyDifficulty: Math.round(number("defaultStudyDifficulty")),
    learnAutoSpeak: flag("learnAutoSpeak"),
    learnListenOnly: flag("learnListenOnly"),
  };
}

type PickByType<T> = {
  [K in SettingField as AppSettings[K] extends T ? K : never]: AppSettings[K];
};

/** The stored text of a value: "true"/"false" for flags, the standard text form otherwise. */
export function settingToString(value: AppSettings[SettingField]): string {
  if (typeof value === "boolean") return value ? "true" : "false";
  return String(value);
}
