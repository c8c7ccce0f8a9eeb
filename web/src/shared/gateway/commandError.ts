/** The text shown when a rejection carries neither an error nor a message. */
export const databaseFailureMessage = "数据库操作失败";

/** Turns any rejection value into an `Error` whose message the learner sees unchanged. */
export function toCommandError(value: unknown): Error {
  if (value instanceof Error) return value;
  if (typeof value === "string") return new Error(value);
  return new Error(databaseFailureMessage);
}
