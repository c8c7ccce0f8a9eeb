import { chooseVoice, isEnglishLang } from "./voices";

const voice = (lang: string, localService = true, id = `${lang}${localService ? "" : "-net"}`) => ({
  id,
  lang,
  localService,
});

describe("chooseVoice", () => {
  it.each([
    ["no English voice", [voice("zh-CN"), voice("eng"), voice("fr")], "auto", null],
    [
      "US before GB before others",
      [voice("en-AU"), voice("en_GB"), voice("en-us")],
      "auto",
      "en-us",
    ],
    ["GB before others", [voice("en"), voice("EN-gb")], "auto", "EN-gb"],
    [
      "the first English one otherwise",
      [voice("de"), voice("en-IN"), voice("en-AU")],
      "auto",
      "en-IN",
    ],
    ["the accent's own", [voice("en-US"), voice("en_GB")], "gb", "en_GB"],
    ["all English when the accent keeps none", [voice("en-AU"), voice("en-US")], "gb", "en-US"],
    [
      "local before a better-tagged remote",
      [voice("en-US", false), voice("en-AU")],
      "auto",
      "en-AU",
    ],
    [
      "remote when none is local",
      [voice("en-GB", false), voice("en-US", false)],
      "us",
      "en-US-net",
    ],
    ["an unknown accent keeps all", [voice("en-GB"), voice("en-US")], "AU", "en-US"],
  ])("%s", (_case, voices, accent, expected) => {
    expect(chooseVoice(voices, accent)?.id ?? null).toBe(expected);
  });

  it.each([
    ["en", true],
    ["EN_us", true],
    ["en-GB", true],
    ["eng", false],
    ["fr-en", false],
    ["", false],
  ])("isEnglishLang(%j) is %s", (lang, expected) => {
    expect(isEnglishLang(lang)).toBe(expected);
  });
});
