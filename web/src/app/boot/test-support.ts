// Serves a seed file to the seed loader's fetch, for the boot tests.

import seedFile from "../../../public/seed_words.json";

export const shippedSeeds: readonly Record<string, unknown>[] = seedFile;

/** The shipped seed records with the first `count` made invalid (no meaning left). */
export function seedsWithInvalid(count: number): Record<string, unknown>[] {
  return shippedSeeds.map((record, index) =>
    index < count ? { ...record, meanings: [] } : record,
  );
}

/**
 * Answers every fetch with `body` as JSON text (the shipped file by default), or with the given
 * HTTP status and no body; answers the stub so a test can count the requests.
 */
export function serveSeedFile(body: unknown = shippedSeeds, status = 200) {
  const stub = vi.fn(async () =>
    status === 200
      ? new Response(JSON.stringify(body), { status })
      : new Response(null, { status }),
  );
  vi.stubGlobal("fetch", stub);
  return stub;
}
