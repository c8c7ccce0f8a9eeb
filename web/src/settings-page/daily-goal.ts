// The daily goal field's rule when it loses focus.

export const dailyGoalMax = 500;

export interface GoalReading {
  /** What the field shows afterwards. */
  text: string;
  /** The goal to save, or null when nothing is to be written. */
  save: number | null;
}

/**
 * Reads the typed text as a number: not finite or below 1 puts the stored goal back; anything
 * else is rounded (halves upward) and capped at 500, and saved only when it differs.
 */
export function readDailyGoal(text: string, stored: number): GoalReading {
  const typed = Number(text);
  if (!Number.isFinite(typed) || typed < 1) return { text: String(stored), save: null };
  const goal = Math.min(dailyGoalMax, Math.round(typed));
  return { text: String(goal), save: goal === stored ? null : goal };
}
