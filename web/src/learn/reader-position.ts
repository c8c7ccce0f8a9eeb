// Where the card reader stands across starts: the last card's id, kept in the settings map
// outside the typed settings. Neither reading nor writing it ever shows an error: the reader
// simply starts at its first card.

import { gateway } from "../shared/gateway";

export const lastCardKey = "learn_last_word_id";

/** The remembered card's id, or null when none is stored or the read fails. */
export async function readRememberedCard(): Promise<string | null> {
  try {
    const settings = await gateway.getSettings();
    const id = settings[lastCardKey];
    return typeof id === "string" && id !== "" ? id : null;
  } catch {
    return null;
  }
}

export async function rememberCard(id: string): Promise<void> {
  try {
    await gateway.setSetting(lastCardKey, id, Date.now());
  } catch {
    // The position is a convenience; a failed write costs only the place next time.
  }
}
