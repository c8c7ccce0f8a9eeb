import { readDailyGoal } from "./daily-goal";
import { pronunciationDescription, pronunciationTexts } from "./host-texts";

describe("readDailyGoal", () => {
  // Stored goal 20 throughout.
  it.each([
    ["0", "20", null],
    ["0.9", "20", null],
    ["", "20", null],
    ["abc", "20", null],
    ["-5", "20", null],
    ["20", "20", null],
    ["1", "1", 1],
    ["7.6", "8", 8],
    ["2.5", "3", 3],
    ["1200", "500", 500],
    ["1e2", "100", 100],
  ])("reads %j as the field text %j, saving %j", (typed, text, save) => {
    expect(readDailyGoal(typed, 20)).toEqual({ text, save });
  });
});

describe("pronunciationDescription", () => {
  it.each([
    [false, false, null, "当前系统不支持语音朗读。"],
    [
      true,
      false,
      null,
      "当前没有可用英文语音。请安装 espeak-ng 英文语音（Debian 软件包 espeak-ng），安装后重新启动程序。",
    ],
    [true, true, "sapi", "网页视图没有可用的英文语音，已自动改用系统语音（espeak-ng）。"],
    [true, true, "web", pronunciationTexts.ready],
  ] as const)("supported %s, available %s, back-end %s", (supported, available, backend, text) => {
    expect(pronunciationDescription(supported, available, backend)).toBe(text);
  });

  it("names no Windows component", () => {
    expect(Object.values(pronunciationTexts).join("")).not.toMatch(/Windows|SAPI|WebView2/);
  });
});
