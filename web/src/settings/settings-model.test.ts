import { defaultSettings, parseSettings, settingKeys, settingToString } from "./settings-model";

describe("parseSettings", () => {
  it("gives exactly the defaults for an empty map, and ignores keys it does not know", () => {
    expect(parseSettings({})).toEqual(defaultSettings);
    expect(
      parseSettings({ seed_imported: "true", learn_last_word_id: "w_1", whatever: "x" }),
    ).toEqual(defaultSettings);
  });

  // [stored key, stored text, field, value read]
  it.each([
    // number rule, then the field's range
    ["sound_volume", "1.5", "soundVolume", 1],
    ["sound_volume", "abc", "soundVolume", 0.55],
    ["sound_volume", "", "soundVolume", 0.55],
    ["sound_volume", "   ", "soundVolume", 0],
    ["sound_volume", " 0.25 ", "soundVolume", 0.25],
    ["sound_volume", "Infinity", "soundVolume", 0.55],
    ["ambient_volume", "-3", "ambientVolume", 0],
    ["speech_volume", "5e-1", "speechVolume", 0.5],
    ["speech_rate", "3", "speechRate", 1.5],
    ["speech_rate", "0x1", "speechRate", 1],
    ["speech_rate", "0b0", "speechRate", 0.5],
    ["daily_goal", "0", "dailyGoal", 1],
    ["daily_goal", "2.5", "dailyGoal", 3],
    ["daily_goal", "-7", "dailyGoal", 1],
    ["daily_goal", "0o17", "dailyGoal", 15],
    ["default_study_difficulty", "9", "defaultStudyDifficulty", 9],
    ["default_study_difficulty", "-2.5", "defaultStudyDifficulty", -2],
    // flag rule
    ["sound_enabled", "false", "soundEnabled", false],
    ["auto_next_question", "true", "autoNextQuestion", true],
    ["hint_enabled", "TRUE", "hintEnabled", true],
    ["learn_auto_speak", "True", "learnAutoSpeak", false],
    ["pronunciation_enabled", "0", "pronunciationEnabled", true],
    ["learn_listen_only", "1", "learnListenOnly", false],
    // texts from a fixed set
    ["speech_accent", "gb", "speechAccent", "gb"],
    ["speech_accent", "US", "speechAccent", "auto"],
    ["ambient_sound", "rain", "ambientSound", "rain"],
    ["ambient_sound", "summer-night", "ambientSound", "summer-night"],
    ["ambient_sound", "thunder", "ambientSound", "off"],
    ["ambient_sound", "", "ambientSound", "off"],
    ["theme", "dark", "theme", "paper"],
    // free text, kept as stored
    ["default_study_category", "  verbs ", "defaultStudyCategory", "  verbs "],
  ] as const)("%s stored as %j reads as the field %s = %j", (key, text, field, expected) => {
    const settings = parseSettings({ [key]: text });
    expect(settings[field]).toBe(expected);
    expect({ ...settings, [field]: defaultSettings[field] }).toEqual(defaultSettings);
  });
});

describe("settingToString", () => {
  it.each([
    [true, "true"],
    [false, "false"],
    [0.55, "0.55"],
    [20, "20"],
    [0.1 + 0.2, "0.30000000000000004"],
    ["gb", "gb"],
  ] as const)("writes %j as %j", (value, text) => {
    expect(settingToString(value)).toBe(text);
  });

  it("reads back, through the stored keys, every field written with its stored text", () => {
    const changed = {
      soundEnabled: false,
      soundVolume: 0.3,
      ambientSound: "wind",
      ambientVolume: 0.8,
      pronunciationEnabled: false,
      autoPronounceEnabled: false,
      speechRate: 1.2,
      speechVolume: 0.4,
      speechAccent: "us",
      theme: "paper",
      dailyGoal: 35,
      hintEnabled: false,
      autoNextQuestion: true,
      defaultStudyCategory: "动词",
      defaultStudyDifficulty: 4,
      learnAutoSpeak: true,
      learnListenOnly: true,
    } as const;
    const stored = Object.fromEntries(
      Object.entries(settingKeys).map(([field, key]) => [
        key,
        settingToString(changed[field as keyof typeof settingKeys]),
      ]),
    );
    expect(parseSettings(stored)).toEqual(changed);
  });
});
