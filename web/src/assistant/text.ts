// Cutting texts for storage, for the model and for the screen. Lengths count UTF-16 code units, as
// the page's strings do, but a cut never splits a surrogate pair: a character outside the basic
// plane that would straddle the limit is left out whole.

/** The text's first `limit` code units, one fewer when the last kept unit opens a pair. */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  if (limit <= 0) return "";
  const last = text.charCodeAt(limit - 1);
  const end = last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit;
  return text.slice(0, end);
}
