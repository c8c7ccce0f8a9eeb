// The texts in which dates, intervals, due times, weights and percentages are shown. Every
// rounding here goes to the nearest whole number, halves upward (Math.round).

import { dayMs } from "../../shared/records";

const minuteMs = 60_000;
const hourMs = 3_600_000;
const minutesPerDay = 1440;
const daysPerMonth = 30;

const dateTimeFormat = new Intl.DateTimeFormat("zh-CN", {
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

const dateFormat = new Intl.DateTimeFormat("zh-CN", {
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
});

/** Month, day and 24-hour time, such as 03/15 14:05; "未记录" for no time. */
export function formatDateTime(ms?: number | null): string {
  if (!ms) return "未记录";
  return dateTimeFormat.format(ms);
}

/** The date, such as 2024/03/15. */
export function formatDate(ms: number): string {
  return dateFormat.format(ms);
}

/** A span of days in the largest unit that fits: minutes, hours, days or months. */
export function formatInterval(days: number): string {
  if (!Number.isFinite(days) || days <= 0) return "现在";
  const minutes = Math.round(days * minutesPerDay);
  if (minutes < 60) return `${minutes} 分钟`;
  if (days < 1) return `${Math.max(1, Math.round(days * 24))} 小时`;
  if (days < daysPerMonth) return `${Math.round(days * 10) / 10} 天`;
  return `${Math.round(days / daysPerMonth)} 个月`;
}

/** How far off a next review is, or how long it has been due. */
export function formatNextReview(next: number, now: number): string {
  const ahead = next - now;
  if (ahead > 0) return `约 ${formatInterval(ahead / dayMs)}后`;
  const overdue = -ahead;
  if (overdue < minuteMs) return "现在";
  if (overdue < hourMs) return `已到期 ${Math.round(overdue / minuteMs)} 分钟`;
  if (overdue < dayMs) return `已到期 ${Math.round(overdue / hourMs)} 小时`;
  return `已到期 ${Math.round(overdue / dayMs)} 天`;
}

export function formatWeight(weight: number): string {
  return weight.toFixed(2);
}

/**
 * Whole percent of part in total, halves rounding up; 0 without a total. The multiplication comes
 * first: 23 / 40 * 100 is 57.49999… in floating point, 2300 / 40 exactly 57.5.
 */
export function percent(part: number, total: number): number {
  return total > 0 ? Math.round((part * 100) / total) : 0;
}

export function formatPercent(value: number): string {
  return `${Math.round(value)}%`;
}
