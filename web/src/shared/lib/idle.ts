// Runs work when the page's thread has nothing more pressing to do.

const idleTimeoutMs = 500;

/** Calls `task` in the page's next idle period (at the latest after half a second). */
export function whenIdle(task: () => void): void {
  if (typeof window !== "undefined" && typeof window.requestIdleCallback === "function") {
    window.requestIdleCallback(() => task(), { timeout: idleTimeoutMs });
  } else {
    setTimeout(task, 0);
  }
}
