/** The value held to [low, high] (a NaN stays NaN). */
export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}
