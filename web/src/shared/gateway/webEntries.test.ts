import { asFactory, FakeIndexedDb } from "../testing/fakeIndexedDb";
import { MemoryStorage } from "../testing/memoryStorage";
import { IndexedDbEntries } from "./webEntries";
import { WebGateway, webBackupsKey, webDbKey } from "./webGateway";

const keys = [webDbKey, webBackupsKey];
const oldBook = JSON.stringify({ words: [], groups: [], logs: [], settings: { daily_goal: "25" } });
const oldBackups = JSON.stringify({
  "quillpad-backup-2024-05-01.sqlite3": { createdAt: 1, data: "{}" },
});

let database: FakeIndexedDb;
let legacy: MemoryStorage;

function entries(): IndexedDbEntries {
  return new IndexedDbEntries(
    keys,
    () => asFactory(database),
    () => legacy,
  );
}

const held = (key: string) => database.peek("quillpad", "entries", key);

beforeEach(() => {
  database = new FakeIndexedDb();
  legacy = new MemoryStorage();
});

describe("the browser store's entries", () => {
  it("resolves a write only once its strict transaction has committed", async () => {
    const store = entries();
    await expect(store.read(webDbKey)).resolves.toBeNull();
    await store.write(webDbKey, oldBook);
    expect(held(webDbKey)).toBe(oldBook);
    expect(database.commits).toEqual([{ durability: "strict" }]);
    await expect(store.read(webDbKey)).resolves.toBe(oldBook);
  });

  it("rejects a write the browser refuses with its own error and keeps the earlier text", async () => {
    const store = entries();
    await store.write(webDbKey, oldBook);
    database.quota = oldBook.length;
    await expect(store.write(webDbKey, `${oldBook} `)).rejects.toMatchObject({
      name: "QuotaExceededError",
    });
    await expect(store.read(webDbKey)).resolves.toBe(oldBook);
  });

  it("carries the old local-storage entries over on first open and then removes them", async () => {
    legacy.setItem(webDbKey, oldBook);
    legacy.setItem(webBackupsKey, oldBackups);
    legacy.setItem("quillpad.diagnostics.v1", "[]");
    await expect(entries().read(webDbKey)).resolves.toBe(oldBook);
    expect([held(webDbKey), held(webBackupsKey)]).toEqual([oldBook, oldBackups]);
    expect([legacy.getItem(webDbKey), legacy.getItem(webBackupsKey)]).toEqual([null, null]);
    expect(legacy.getItem("quillpad.diagnostics.v1")).toBe("[]");
  });

  it("keeps an entry already carried over and drops the older local copy", async () => {
    await entries().write(webDbKey, oldBook);
    legacy.setItem(webDbKey, "older");
    await expect(entries().read(webDbKey)).resolves.toBe(oldBook);
    expect(legacy.getItem(webDbKey)).toBeNull();
  });

  it("leaves the local-storage entries in place while they cannot be copied", async () => {
    legacy.setItem(webDbKey, oldBook);
    legacy.setItem(webBackupsKey, oldBackups);
    database.quota = oldBook.length - 1;
    const store = entries();
    // Nothing is read or written before the old book is across, so no seeding can cover it.
    await expect(store.read(webDbKey)).rejects.toMatchObject({ name: "QuotaExceededError" });
    await expect(store.write(webDbKey, "{}")).rejects.toMatchObject({
      name: "QuotaExceededError",
    });
    expect(legacy.getItem(webDbKey)).toBe(oldBook);
    expect(legacy.getItem(webBackupsKey)).toBe(oldBackups);
    expect(held(webDbKey)).toBeUndefined();

    // Once there is room, the next call carries both over.
    database.quota = Infinity;
    await expect(store.read(webDbKey)).resolves.toBe(oldBook);
    expect(held(webBackupsKey)).toBe(oldBackups);
    expect(legacy.length).toBe(0);
  });

  it("lets no two calls of the store interleave, so changes made at once all stay", async () => {
    const store = new WebGateway(entries(), () => 0);
    await Promise.all([
      store.setSetting("daily_goal", "21", 1),
      store.setSetting("theme", "paper", 2),
      store.createBackup("2024-05-01", 3, true),
      store.setSetting("daily_goal", "22", 4),
    ]);
    await expect(store.getSettings()).resolves.toEqual({ daily_goal: "22", theme: "paper" });
    const [backup] = await store.listBackups();
    const backups = JSON.parse(String(held(webBackupsKey))) as Record<string, { data: string }>;
    // The backup holds the book as the calls before it left it, and nothing of the later one.
    expect(JSON.parse(backups[backup!.fileName]!.data).settings).toEqual({
      daily_goal: "21",
      theme: "paper",
    });
  });
});
