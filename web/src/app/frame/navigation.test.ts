import { pageTitleFor } from "./navigation";

describe("pageTitleFor", () => {
  it.each([
    ["/", "今日书桌"],
    ["", "今日书桌"],
    ["/study", "练习"],
    ["/learn", "学习"],
    ["/words", "词库"],
    ["/stats", "统计"],
    ["/settings", "设置"],
    ["/card/some-id", "词卡"],
    ["/study/extra/parts", "练习"],
    ["/nowhere", "笔耕墨语"],
    ["/constructor", "笔耕墨语"],
  ])("gives %j the title %s", (pathname, title) => {
    expect(pageTitleFor(pathname)).toBe(title);
  });
});
