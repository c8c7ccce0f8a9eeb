import { applyWordEdit, buildNewWord, type ReviewLog, type Word } from "../records";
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

/** Stores `text` under `key` whatever was there. */
const write = (store: IndexedDbEntries, key: string, text: string) =>
  store.update([], () => ({ writes: { [key]: text }, result: undefined }));

beforeEach(() => {
  database = new FakeIndexedDb();
  legacy = new MemoryStorage();
});

describe("the browser store's entries", () => {
  it("resolves a write only once its strict transaction has committed", async () => {
    const store = entries();
    await expect(store.read(webDbKey)).resolves.toBeNull();
    await write(store, webDbKey, oldBook);
    expect(held(webDbKey)).toBe(oldBook);
    expect(database.commits).toEqual([{ durability: "strict" }]);
    await expect(store.read(webDbKey)).resolves.toBe(oldBook);
  });

  it("rejects a write the browser refuses with its own error and keeps the earlier text", async () => {
    const store = entries();
    await write(store, webDbKey, oldBook);
    database.quota = oldBook.length;
    await expect(write(store, webDbKey, `${oldBook} `)).rejects.toMatchObject({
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
    await write(entries(), webDbKey, oldBook);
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
    await expect(write(store, webDbKey, "{}")).rejects.toMatchObject({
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

describe("two tabs of the page over one IndexedDB", () => {
  const t0 = 1_714_521_600_000;
  const newWord = (text: string) => buildNewWord({ word: text, meanings: ["义"] }, t0, `w_${text}`);
  const answered = (word: Word, at: number): Word => ({
    ...word,
    weight: 4.5,
    attemptCount: 1,
    wrongCount: 1,
    lastResult: "wrong",
    lastReviewedAt: at,
    updatedAt: at,
  });
  const log = (id: string, wordId: string, at: number): ReviewLog => ({
    id,
    wordId,
    result: "wrong",
    hintUsed: false,
    answerText: "x",
    expectedAnswer: wordId,
    weightBefore: 3,
    weightAfter: 4.5,
    intervalBefore: 0,
    intervalAfter: 0.007,
    reviewedAt: at,
  });

  /** Lets `count` turns of the microtask queue pass, each one await of the other tab. */
  async function turns(count: number) {
    for (let i = 0; i < count; i += 1) await Promise.resolve();
  }

  /** Two tabs, each with its own connection, over a book that holds `words`. */
  async function twoTabs(words: Word[]) {
    const first = new WebGateway(entries(), () => t0);
    const second = new WebGateway(entries(), () => t0);
    for (const word of words) await first.insertWord(word);
    // Both connections are open before the race, as in two tabs that have shown the page.
    await second.listWords();
    return { first, second };
  }

  /**
   * Runs `race` once for every offset: over a fresh IndexedDB holding `words`, tab B starts its
   * change that many turns after tab A, so that B's change starts at every await of A's (the
   * opening, the read, the write, the commit). `check` then reads the stored book from a third
   * connection, as the next start of the browser would.
   */
  async function everyInterleaving(
    words: Word[],
    race: (first: WebGateway, second: WebGateway, later: () => Promise<void>) => Promise<unknown>,
    check: (reader: WebGateway, offset: number) => Promise<void>,
  ) {
    for (let offset = 0; offset < 24; offset += 1) {
      database = new FakeIndexedDb();
      const { first, second } = await twoTabs(words);
      await race(first, second, () => turns(offset));
      await check(new WebGateway(entries(), () => t0), offset);
    }
  }

  it("keeps both words added at once", async () => {
    await everyInterleaving(
      [],
      async (first, second, later) => {
        const a = first.insertWord(newWord("apple"));
        await later();
        await Promise.all([a, second.insertWord(newWord("pear"))]);
      },
      async (reader, offset) => {
        const stored = (await reader.listWords()).map((w) => w.word).sort();
        expect(stored, `B ${offset} turns later`).toEqual(["apple", "pear"]);
      },
    );
  });

  it("keeps both answers given at once to different cards, with their logs", async () => {
    const [apple, pear] = [newWord("apple"), newWord("pear")];
    await everyInterleaving(
      [apple, pear],
      async (first, second, later) => {
        const a = first.submitReview(answered(apple, 100), log("log_a", apple.id, 100));
        await later();
        await Promise.all([
          a,
          second.submitReview(answered(pear, 200), log("log_b", pear.id, 200)),
        ]);
      },
      async (reader, offset) => {
        const at = `B ${offset} turns later`;
        expect(await reader.listWords(), at).toEqual([answered(apple, 100), answered(pear, 200)]);
        const logs = (await reader.listReviewLogs()).map((l) => l.id).sort();
        expect(logs, at).toEqual(["log_a", "log_b"]);
      },
    );
  });

  it("keeps an answer's learning state under an edit made from a copy read before it", async () => {
    const apple = newWord("apple");
    await everyInterleaving(
      [apple],
      async (first, second, later) => {
        const older = (await second.listWords())[0]!;
        const a = first.submitReview(answered(apple, 100), log("log_a", apple.id, 100));
        await later();
        const edit = applyWordEdit(older, { word: "apple", meanings: ["苹果", "苹果树"] }, 300);
        await Promise.all([a, second.updateWord(edit)]);
      },
      async (reader, offset) => {
        const at = `B ${offset} turns later`;
        const [stored] = await reader.listWords();
        expect(stored, at).toMatchObject({
          meanings: ["苹果", "苹果树"],
          attemptCount: 1,
          wrongCount: 1,
          weight: 4.5,
          lastReviewedAt: 100,
        });
        expect(
          (await reader.listReviewLogs()).map((l) => l.id),
          at,
        ).toEqual(["log_a"]);
      },
    );
  });
});
