import type { EntryStore } from "../gateway/webEntries";

/** A `Storage` held in memory, so a test owns its local-storage entries outright. */
export class MemoryStorage implements Storage {
  private readonly items = new Map<string, string>();

  get length(): number {
    return this.items.size;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, String(value));
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  clear(): void {
    this.items.clear();
  }
}

/**
 * The browser store's entries kept in a `Storage`, so a test can seed and inspect the texts. A
 * change runs without a pause, so nothing comes between its read and its writes; when a write
 * fails, the entries written before it get their earlier texts back.
 */
export function storageEntries(storage: Storage): EntryStore {
  return {
    read: async (key) => storage.getItem(key),
    update: async (keys, change) => {
      const { writes, result } = change(keys.map((key) => storage.getItem(key)));
      const written: [string, string | null][] = [];
      try {
        for (const [key, text] of Object.entries(writes)) {
          const earlier = storage.getItem(key);
          storage.setItem(key, text);
          written.push([key, earlier]);
        }
      } catch (failure) {
        for (const [key, earlier] of written.reverse()) {
          if (earlier === null) storage.removeItem(key);
          else storage.setItem(key, earlier);
        }
        throw failure;
      }
      return result;
    },
  };
}
