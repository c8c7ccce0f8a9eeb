import {
  formatDate,
  formatDateTime,
  formatInterval,
  formatNextReview,
  formatPercent,
  formatWeight,
} from "./formats";

const minute = 60_000;
const hour = 3_600_000;
const day = 86_400_000;

describe("formatInterval", () => {
  it.each([
    [0, "现在"],
    [-1, "现在"],
    [Number.NaN, "现在"],
    [Number.POSITIVE_INFINITY, "现在"],
    [0.0001, "0 分钟"],
    [0.04, "58 分钟"],
    [0.0416, "1 小时"],
    [0.5, "12 小时"],
    [1.25, "1.3 天"],
    [2, "2 天"],
    [29.99, "30 天"],
    [30, "1 个月"],
    [45, "2 个月"],
  ])("%s days gives %s", (days, text) => {
    expect(formatInterval(days)).toBe(text);
  });
});

describe("formatNextReview", () => {
  const now = 1_700_000_000_000;
  it.each([
    [now - 30_000, "现在"],
    [now, "现在"],
    [now - 5 * minute, "已到期 5 分钟"],
    [now - 90 * minute, "已到期 2 小时"],
    [now - 3 * day, "已到期 3 天"],
    [now + 6 * hour, "约 6 小时后"],
    [now + 10 * minute, "约 10 分钟后"],
    [now + 40 * day, "约 1 个月后"],
  ])("next %s gives %s", (next, text) => {
    expect(formatNextReview(next, now)).toBe(text);
  });
});

describe("dates, weights and percentages", () => {
  it("writes dates in zh-CN with a 24-hour clock", () => {
    expect(formatDateTime(new Date(2024, 2, 15, 14, 5).getTime())).toBe("03/15 14:05");
    expect(formatDateTime(new Date(2024, 2, 15, 0, 7).getTime())).toBe("03/15 00:07");
    expect(formatDate(new Date(2024, 2, 15, 23, 59).getTime())).toBe("2024/03/15");
  });

  it.each([0, null, undefined])("formatDateTime(%s) is 未记录", (value) => {
    expect(formatDateTime(value)).toBe("未记录");
  });

  it("rounds weights to two decimals and percentages to a whole, halves upward", () => {
    expect(formatWeight(3)).toBe("3.00");
    expect(formatWeight(0.256)).toBe("0.26");
    expect(formatPercent(66.5)).toBe("67%");
    expect(formatPercent(0.4)).toBe("0%");
  });
});
