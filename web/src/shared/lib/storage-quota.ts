const quotaErrorNames = ["QuotaExceededError", "NS_ERROR_DOM_QUOTA_REACHED"];

/** True for the browser's storage-quota failure. */
export function isQuotaError(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const name = (error as { name?: unknown }).name;
  return typeof name === "string" && quotaErrorNames.includes(name);
}
