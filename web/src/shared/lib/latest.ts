// Late answers: a call that ends after a newer call of the same kind started, or after what it
// answered was changed, must change nothing.

/** Answers whether the call that took it is still the one whose result may be shown. */
export type StillCurrent = () => boolean;

export interface LatestCalls {
  /** Starts a call: every call started earlier is stale from now on. */
  begin: () => StillCurrent;
  /** Makes every call started so far stale (what they answer has changed). */
  expire: () => void;
}

/** A run of calls of one kind, of which only the latest still standing may show its result. */
export function latestCalls(): LatestCalls {
  let current = 0;
  return {
    begin: () => {
      current += 1;
      const mine = current;
      return () => mine === current;
    },
    expire: () => {
      current += 1;
    },
  };
}
