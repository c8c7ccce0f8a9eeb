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

/** The browser store's entries kept in a `Storage`, so a test can seed and inspect the texts. */
export function storageEntries(storage: Storage): EntryStore {
  return {
    read: async (key) => storage.getItem(key),
    write: async (key, text) => storage.setItem(key, text),
  };
}
