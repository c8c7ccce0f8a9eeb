import { dayMs } from "../records";
import { addDays, startOfDay, toDayKey } from "./calendar";

describe("calendar days", () => {
  const originalZone = process.env.TZ;
  afterEach(() => {
    if (originalZone === undefined) delete process.env.TZ;
    else process.env.TZ = originalZone;
  });

  function walk(from: number, days: number): string[] {
    return Array.from({ length: days }, (_, i) => toDayKey(addDays(from, i)));
  }

  it.each(["Asia/Shanghai", "Europe/Berlin", "America/New_York", "UTC"])(
    "splits days at local midnight in %s",
    (zone) => {
      process.env.TZ = zone;
      const midnight = new Date(2024, 2, 7).getTime();
      expect(toDayKey(midnight)).toBe("2024-03-07");
      expect(toDayKey(midnight - 1)).toBe("2024-03-06");
      expect(startOfDay(midnight)).toBe(midnight);
      expect(startOfDay(midnight + dayMs - 1)).toBe(midnight);
      expect(toDayKey(new Date(999, 0, 2, 12).getTime())).toBe("0999-01-02");
    },
  );

  it("steps over daylight-saving changes by calendar date", () => {
    process.env.TZ = "Europe/Berlin";
    const expected = ["2024-03-30", "2024-03-31", "2024-04-01", "2024-04-02"];
    expect(walk(new Date(2024, 2, 30, 23, 30).getTime(), 4)).toEqual(expected);
    // The day of the change in spring has 23 hours, in autumn 25.
    const spring = new Date(2024, 2, 31, 12).getTime();
    expect(addDays(spring, 1) - startOfDay(spring)).toBe(23 * 3_600_000);
    const autumn = new Date(2024, 9, 27, 12).getTime();
    expect(addDays(autumn, 1) - startOfDay(autumn)).toBe(25 * 3_600_000);
    expect(walk(addDays(autumn, -2), 5)).toEqual([
      "2024-10-25",
      "2024-10-26",
      "2024-10-27",
      "2024-10-28",
      "2024-10-29",
    ]);
    expect(toDayKey(addDays(new Date(2024, 9, 29, 0, 30).getTime(), -3))).toBe("2024-10-26");
  });

  it("starts a day whose midnight does not exist at its first instant", () => {
    // Clocks in São Paulo jumped from 00:00 to 01:00 on 4 November 2018.
    process.env.TZ = "America/Sao_Paulo";
    const noon = new Date(2018, 10, 4, 12).getTime();
    const start = startOfDay(noon);
    expect(toDayKey(start)).toBe("2018-11-04");
    expect(toDayKey(start - 1)).toBe("2018-11-03");
    expect(addDays(new Date(2018, 10, 3, 8).getTime(), 1)).toBe(start);
    expect(walk(new Date(2018, 10, 3, 8).getTime(), 3)).toEqual([
      "2018-11-03",
      "2018-11-04",
      "2018-11-05",
    ]);
  });

  it("gives the same results as fixed 24-hour steps where there is no daylight saving", () => {
    process.env.TZ = "Asia/Shanghai";
    const start = startOfDay(new Date(2024, 0, 1, 15).getTime());
    for (let i = -400; i <= 400; i += 37) {
      expect(addDays(start, i)).toBe(start + i * dayMs);
    }
  });
});
