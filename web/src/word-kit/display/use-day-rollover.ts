// Keeps a page current across midnight and across the time it spent hidden.

import { useEffect } from "react";

const minimumDelayMs = 1000;

/** The local date's 24:00:01 after `now`, in ms. */
export function nextRolloverAt(now: number): number {
  const date = new Date(now);
  date.setHours(24, 0, 1, 0);
  return date.getTime();
}

/** Runs the callback on mount, at each next local midnight plus one second, and on becoming visible. */
export function useDayRollover(callback: () => void): void {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      const now = Date.now();
      timer = setTimeout(
        () => {
          callback();
          schedule();
        },
        Math.max(minimumDelayMs, nextRolloverAt(now) - now),
      );
    };
    const onVisibilityChange = () => {
      if (document.visibilityState === "visible") callback();
    };

    callback();
    schedule();
    document.addEventListener("visibilitychange", onVisibilityChange);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("visibilitychange", onVisibilityChange);
    };
  }, [callback]);
}
