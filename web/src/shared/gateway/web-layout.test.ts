import { buildNewWord, initialWordState, type ReviewLog, type Word } from "../records";
import { asFactory, FakeIndexedDb } from "../testing/fakeIndexedDb";
import { memoryDatabase, memoryGateway } from "../testing/memoryGateway";
import { MemoryStorage } from "../testing/memoryStorage";
import { settled } from "./idb";
import type { OpenStatus } from "./open-status";
import { legacyBackupsKey, legacyBookKey, legacyStoreName, type WebDatabase } from "./web-layout";
import { WebGateway } from "./webGateway";

const t0 = 1_714_521_600_000;
const clockNow = 9_999;

const word = (text: string, extra: Partial<Word> = {}): Word => ({
  ...buildNewWord({ word: text, meanings: ["义"] }, t0, `w_${text}`),
  ...extra,
});

const log = (id: string, wordId: string, reviewedAt: number): ReviewLog => ({
  id,
  wordId,
  result: "wrong",
  hintUsed: false,
  answerText: "x",
  expectedAnswer: wordId,
  weightBefore: 3,
  weightAfter: 6.6,
  intervalBefore: 0,
  intervalAfter: 0.007,
  reviewedAt,
});

/** A book of every kind of record, as an earlier version stored it: one JSON text. */
const group = { id: "g_1", name: "水果", enabled: false, createdAt: 5, updatedAt: 6 };
const oldBook = {
  words: [word("pear", { createdAt: t0 + 1, groupId: "g_1", mark: "starred" }), word("apple")],
  groups: [group],
  logs: [log("log_2", "w_pear", 200), log("log_1", "w_apple", 100)],
  settings: { daily_goal: "25", theme: "ink" },
};
const backupBook = JSON.stringify({ words: [word("old")], groups: [], logs: [], settings: {} });
const oldBackups = {
  "quillpad-backup-2024-05-01.sqlite3": { createdAt: 11, data: backupBook },
  "quillpad-backup-2024-05-02-22.sqlite3": { createdAt: 22, data: "{}" },
};

/** What the store answers for the whole book, in the order it lists it. */
async function everything(store: WebGateway) {
  return {
    words: await store.listWords(),
    groups: await store.listGroups(),
    logs: await store.listReviewLogs(),
    settings: await store.getSettings(),
    backups: await store.listBackups(),
  };
}

const expectedBook = {
  words: [oldBook.words[1], oldBook.words[0]],
  groups: [group],
  logs: [oldBook.logs[1], oldBook.logs[0]],
  settings: oldBook.settings,
  backups: [
    {
      fileName: "quillpad-backup-2024-05-02-22.sqlite3",
      createdAt: 22,
      size: 2,
    },
    {
      fileName: "quillpad-backup-2024-05-01.sqlite3",
      createdAt: 11,
      size: new TextEncoder().encode(backupBook).length,
    },
  ],
};

/** Lays down version 1 of the database holding `book` (and the backups) as entries. */
function seedVersionOne(fake: FakeIndexedDb, book: unknown, backups: unknown = oldBackups) {
  const text = (value: unknown) => (typeof value === "string" ? value : JSON.stringify(value));
  fake.seed("quillpad", 1, {
    [legacyStoreName]: {
      records: [
        [legacyBookKey, text(book)],
        [legacyBackupsKey, text(backups)],
      ],
    },
  });
}

function localBook(): MemoryStorage {
  const storage = new MemoryStorage();
  storage.setItem(legacyBookKey, JSON.stringify(oldBook));
  storage.setItem(legacyBackupsKey, JSON.stringify(oldBackups));
  storage.setItem("quillpad.diagnostics.v1", "[]");
  return storage;
}

const tick = () => new Promise<void>((resolve) => setImmediate(resolve));

let fake: FakeIndexedDb;

beforeEach(() => {
  fake = new FakeIndexedDb();
});

describe("a book of an earlier layout", () => {
  it("moves a version-one book and its backups into records and drops the old store", async () => {
    seedVersionOne(fake, oldBook);
    const store = memoryGateway({ fake, clock: () => clockNow });
    expect(await everything(store)).toEqual(expectedBook);
    const dump = fake.dump("quillpad");
    expect(dump?.version).toBe(2);
    expect(Object.keys(dump?.stores ?? {})).not.toContain(legacyStoreName);
    expect(fake.peek("quillpad", "backupTexts", "quillpad-backup-2024-05-01.sqlite3")).toBe(
      backupBook,
    );
    // A moved backup restores as any other.
    await store.restoreBackup("quillpad-backup-2024-05-01.sqlite3", "2024-05-03", 33);
    expect((await store.listWords()).map((w) => w.word)).toEqual(["old"]);
  });

  it("moves a book kept in local storage, then removes only its own two entries", async () => {
    const storage = localBook();
    const store = memoryGateway({ fake, legacy: storage, clock: () => clockNow });
    expect(await everything(store)).toEqual(expectedBook);
    expect([storage.getItem(legacyBookKey), storage.getItem(legacyBackupsKey)]).toEqual([
      null,
      null,
    ]);
    expect(storage.getItem("quillpad.diagnostics.v1")).toBe("[]");
  });

  it("keeps a book already moved and drops the older local copy", async () => {
    await memoryGateway({ fake }).setSetting("theme", "paper", 1);
    const storage = localBook();
    const store = memoryGateway({ fake, legacy: storage });
    await expect(store.getSettings()).resolves.toEqual({ theme: "paper" });
    // The backups had not been moved: they come across on their own.
    expect(await store.listBackups()).toEqual(expectedBook.backups);
    expect(storage.getItem(legacyBookKey)).toBeNull();
  });

  it("opens without local storage where the browser blocks it", async () => {
    const blocked = () => {
      throw new DOMException("blocked", "SecurityError");
    };
    const storage = new MemoryStorage();
    storage.getItem = blocked;
    const store = memoryGateway({ fake, legacy: storage });
    await expect(store.listWords()).resolves.toEqual([]);
  });

  it.each([
    ["not JSON", "{not json"],
    ["null", "null"],
    ["a list", "[1,2]"],
  ])("reads a book text that is %s as the empty book", async (_case, text) => {
    seedVersionOne(fake, text, "{broken");
    const store = memoryGateway({ fake });
    expect(await everything(store)).toEqual({
      words: [],
      groups: [],
      logs: [],
      settings: {},
      backups: [],
    });
  });

  it("repairs old words and keeps every record, giving one without a usable id a fresh one", async () => {
    const {
      enabled: _e,
      studyEnabled: _s,
      dictationEnabled: _d,
      groupId: _g,
      mark: _m,
      dictationState: _st,
      ...bare
    } = word("bare");
    seedVersionOne(fake, {
      words: [
        null,
        3,
        { ...bare, nextReviewAt: 777, extraKey: 1 },
        { ...word("off"), enabled: false, dictationEnabled: "no", mark: "weird" },
        { ...bare, id: "w_noTime", nextReviewAt: "soon", dictationState: { weight: 99 } },
        { ...word("twin"), id: "w_off" },
        { ...word("nameless"), id: 7 },
      ],
      groups: [null, 1],
      logs: [log("log_1", "w_off", 1), log("log_1", "w_off", 2), { ...log("", "w_off", 3) }],
      settings: [],
    });
    const store = memoryGateway({ fake, clock: () => clockNow });
    const words = await store.listWords();
    const byWord = new Map(words.map((w) => [w.word, w]));
    const byId = new Map(words.map((w) => [w.id, w]));
    expect(words).toHaveLength(5);
    expect(byId.get("w_bare")).toMatchObject({
      enabled: true,
      studyEnabled: true,
      dictationEnabled: true,
      groupId: null,
      mark: "none",
      dictationState: initialWordState(777),
      extraKey: 1,
    });
    expect(byWord.get("off")).toMatchObject({ enabled: false, dictationEnabled: false });
    expect(byWord.get("off")?.mark).toBe("none");
    expect(byId.get("w_noTime")?.dictationState).toMatchObject({
      weight: 8,
      nextReviewAt: clockNow,
    });
    expect(byWord.get("twin")?.id).toMatch(/^w_./);
    expect(byWord.get("twin")?.id).not.toBe("w_off");
    expect(byWord.get("nameless")?.id).toMatch(/^w_./);
    const logs = await store.listReviewLogs();
    expect(logs.map((l) => l.reviewedAt)).toEqual([1, 2, 3]);
    expect(new Set(logs.map((l) => l.id)).size).toBe(3);
    expect(await store.listGroups()).toEqual([]);
    expect(await store.getSettings()).toEqual({});
  });
});

describe("what the first open says while it waits or moves", () => {
  /** A book of `n` words, each with one log, as an earlier version kept it. */
  const bigBook = (n: number) => {
    const words = Array.from({ length: n }, (_, i) => word(`w${i}`, { createdAt: t0 + i }));
    return { words, groups: [], logs: words.map((w, i) => log(`log_${i}`, w.id, i)), settings: {} };
  };

  /** Every status the store's database reports from now on. */
  function statuses(database: WebDatabase): OpenStatus[] {
    const seen: OpenStatus[] = [database.status.get()];
    database.status.subscribe(() => seen.push(database.status.get()));
    return seen;
  }

  /** The `moved` counts of the moving statuses that know their total, and that total. */
  function counts(seen: OpenStatus[]) {
    const moving = seen.flatMap((s) => (s.phase === "moving" && s.total !== null ? [s] : []));
    return { moved: moving.map((s) => s.moved), totals: [...new Set(moving.map((s) => s.total))] };
  }

  it.each([
    ["version one", (book: unknown) => seedVersionOne(fake, book), undefined],
    [
      "local storage",
      () => {},
      (book: unknown) => {
        const storage = new MemoryStorage();
        storage.setItem(legacyBookKey, JSON.stringify(book));
        storage.setItem(legacyBackupsKey, JSON.stringify(oldBackups));
        return storage;
      },
    ],
  ] as const)(
    "counts the records moved from %s, rising to the total, then says it is open",
    async (_source, seedIndexedDb, seedLocal) => {
      const book = bigBook(1200);
      seedIndexedDb(book);
      const database = memoryDatabase({ fake, legacy: seedLocal?.(book), clock: () => clockNow });
      const seen = statuses(database);
      const store = new WebGateway(database);
      expect(await store.listWords()).toHaveLength(1200);
      // 1,200 words, 1,200 logs and the two backups.
      const { moved, totals } = counts(seen);
      expect(totals).toEqual([2402]);
      expect(moved.length).toBeGreaterThan(4);
      expect(moved).toEqual([...moved].sort((a, b) => a - b));
      expect(moved[0]).toBe(0);
      expect(moved.at(-1)).toBe(2402);
      expect(seen.at(-1)).toEqual({ phase: "open" });
    },
  );

  it("opens without a word of moving when there is nothing to move", async () => {
    const database = memoryDatabase({ fake });
    const seen = statuses(database);
    await new WebGateway(database).listWords();
    expect(seen.map((s) => s.phase)).toEqual(["opening", "opening", "open"]);
  });

  it("says so while a tab of an earlier version holds the database, and goes on once it lets go", async () => {
    seedVersionOne(fake, oldBook);
    // The earlier page: version 1 open, with no handler for a newer version's request.
    const holder = await settled(asFactory(fake).open("quillpad", 1));
    const database = memoryDatabase({ fake, clock: () => clockNow });
    const seen = statuses(database);
    const store = new WebGateway(database);
    let listed: Word[] | null = null;
    void store.listWords().then((words) => (listed = words));
    await fake.idle();
    expect(database.status.get()).toEqual({ phase: "blocked" });
    expect(listed).toBeNull();
    // Meanwhile the earlier page adds a word to its book, and then closes.
    const added = { ...oldBook, words: [...oldBook.words, word("quince", { createdAt: t0 + 5 })] };
    const tx = holder.transaction(legacyStoreName, "readwrite");
    tx.objectStore(legacyStoreName).put(JSON.stringify(added), legacyBookKey);
    await new Promise((resolve) => (tx.oncomplete = resolve));
    holder.close();
    await fake.idle();
    expect((listed as Word[] | null)?.map((w) => w.word)).toEqual(["apple", "pear", "quince"]);
    expect(seen.map((s) => s.phase)).toContain("moving");
    expect(seen.at(-1)).toEqual({ phase: "open" });
  });

  it("fails a version-one move the quota stops, and leaves version one whole", async () => {
    seedVersionOne(fake, bigBook(50));
    const before = fake.dump("quillpad");
    fake.quota = 20_000;
    const store = memoryGateway({ fake });
    await expect(store.listWords()).rejects.toThrow(
      "词库搬进新的存储时失败：浏览器给本站的存储空间不足。原来的词库保持原样，没有任何改动。",
    );
    expect(fake.dump("quillpad")).toEqual(before);
    // With room again, the next open moves it all.
    fake.quota = Infinity;
    expect(await store.listWords()).toHaveLength(50);
  });

  it("fails a local-storage move the quota stops, and keeps the local copy", async () => {
    const storage = localBook();
    const text = storage.getItem(legacyBookKey);
    fake.quota = 1_000;
    const store = memoryGateway({ fake, legacy: storage });
    await expect(store.listWords()).rejects.toThrow(
      /^词库搬进新的存储时失败：.*原来的词库保持原样/,
    );
    expect(storage.getItem(legacyBookKey)).toBe(text);
    fake.quota = Infinity;
    expect(await store.listWords()).toHaveLength(2);
  });
});

describe("a move cut short by a killed browser", () => {
  /**
   * Kills the browser after `steps` requests of the first open, then starts it again: answers
   * whether the open had already finished before the crash could come.
   */
  async function openAndKill(steps: number, legacy?: Storage): Promise<boolean> {
    fake.crashAfter(steps);
    let finished = false;
    void memoryGateway({ fake, legacy, clock: () => clockNow })
      .listWords()
      .then(() => {
        finished = true;
      });
    for (let i = 0; i < 100 && !finished; i += 1) await tick();
    fake.restart();
    return finished;
  }

  it("leaves version one whole at every step, and the next open moves all of it", async () => {
    for (let steps = 0; ; steps += 1) {
      fake = new FakeIndexedDb();
      seedVersionOne(fake, oldBook);
      const finished = await openAndKill(steps);
      const dump = fake.dump("quillpad");
      // Either nothing of the move was committed, or all of it was.
      if (dump?.version === 1) {
        expect(dump.stores[legacyStoreName]?.records, `killed after ${steps}`).toHaveLength(2);
      } else {
        expect(dump?.stores[legacyStoreName], `killed after ${steps}`).toBeUndefined();
      }
      const store = memoryGateway({ fake, clock: () => clockNow });
      expect(await everything(store), `killed after ${steps}`).toEqual(expectedBook);
      if (finished) break;
    }
  }, 30_000);

  it("keeps the local-storage book until its copy is committed, at every step", async () => {
    for (let steps = 0; ; steps += 1) {
      fake = new FakeIndexedDb();
      const storage = localBook();
      const finished = await openAndKill(steps, storage);
      const store = memoryGateway({ fake, legacy: storage, clock: () => clockNow });
      expect(await everything(store), `killed after ${steps}`).toEqual(expectedBook);
      expect(storage.getItem(legacyBookKey), `killed after ${steps}`).toBeNull();
      if (finished) break;
    }
  }, 30_000);
});
