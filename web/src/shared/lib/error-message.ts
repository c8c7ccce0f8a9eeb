/**
 * The text to show for a thrown or rejected value: an error's own message, or the fallback for
 * an error without one and for any other value (what the gateway rejects with is always an
 * error; a bare value such as a cancelled save's text is not meant for the learner).
 */
export function errorMessage(thrown: unknown, fallback: string): string {
  return thrown instanceof Error && thrown.message !== "" ? thrown.message : fallback;
}
