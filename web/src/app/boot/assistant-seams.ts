// Hands the assistant's tools the stores that live beside it: the statistics store and the
// word-book store's pack import. Done once, before the first render.

import { connectAssistantSeams, type VocabPackEntry } from "../../assistant";
import { wordBookStore } from "../../wordbook/wordbook-store";
import { statsStore } from "../../stats";
import { loadPackManifest, type VocabPack } from "../../wordbook/packs";

async function findPack(entry: VocabPackEntry): Promise<VocabPack> {
  const manifest = await loadPackManifest();
  const pack = manifest.packs.find((candidate) => candidate.id === entry.id);
  if (!pack) throw new Error(`词包「${entry.name}」不在词包清单中`);
  return pack;
}

export function connectAssistant(): void {
  connectAssistantSeams({
    statistics: {
      refresh: () => statsStore.getState().refresh(),
      current: () => {
        const { statistics, error } = statsStore.getState();
        return { statistics, error };
      },
    },
    packs: {
      loadManifest: async () =>
        (await loadPackManifest()).packs.map(({ id, name, shortName }) => ({
          id,
          name,
          shortName,
        })),
      importVocabPack: async (entry, { groupMode }) => {
        const result = await wordBookStore.getState().importVocabPack(await findPack(entry), {
          groupMode,
        });
        return {
          inserted: result.inserted,
          updated: result.updated,
          skipped: result.skipped,
          issues: result.issues,
          groups: result.groups.map(({ group }) => group.name),
        };
      },
    },
  });
}
