// Calendar days in local time: the day key of a time, its midnight, and stepping by days.

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** The local calendar day of a time, as "YYYY-MM-DD". */
export function toDayKey(ms: number): string {
  const date = new Date(ms);
  const year = String(date.getFullYear()).padStart(4, "0");
  return `${year}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

/** Local midnight of the local day of a time. */
export function startOfDay(ms: number): number {
  const date = new Date(ms);
  date.setHours(0, 0, 0, 0);
  return date.getTime();
}

/**
 * The start of the local day `days` calendar days after the day of `ms` (before it when
 * negative). Steps by calendar date, so a day of 23 or 25 hours at a daylight-saving change
 * is neither skipped nor counted twice.
 */
export function addDays(ms: number, days: number): number {
  const date = new Date(startOfDay(ms));
  date.setDate(date.getDate() + days);
  // Where a day begins after midnight (a clock change at 00:00), land on that day's first instant.
  date.setHours(0, 0, 0, 0);
  return date.getTime();
}
