import { asFactory, FakeIndexedDb } from "./fakeIndexedDb";

let fake: FakeIndexedDb;
let factory: IDBFactory;

beforeEach(() => {
  fake = new FakeIndexedDb();
  factory = asFactory(fake);
});

/** The request's result, or its error as a rejection. */
function settled<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Resolves on complete; on abort rejects with the transaction's error, or "aborted" when none. */
function done(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.addEventListener("complete", () => resolve());
    transaction.addEventListener("abort", () => reject(transaction.error ?? new Error("aborted")));
  });
}

type Upgrade = (db: IDBDatabase, transaction: IDBTransaction, event: IDBVersionChangeEvent) => void;

function open(name: string, version?: number, upgrade?: Upgrade): Promise<IDBDatabase> {
  const request = factory.open(name, version);
  request.onupgradeneeded = (event) => upgrade?.(request.result, request.transaction!, event);
  return settled(request);
}

/** Lets the event loop turn once, long enough for any transaction to go inactive. */
const macrotask = () => new Promise((resolve) => setTimeout(resolve, 0));

const words = [
  { id: "w3", text: "pear", group: "b" },
  { id: "w1", text: "apple", group: "a" },
  { id: "w2", text: "fig", group: "a" },
  { id: "w4", text: "plum", group: 10 },
  { id: "w5", text: "kiwi", group: 2 },
  { id: "w6", text: "lime" },
  { id: "w7", text: "date", group: { not: "a key" } },
];

/** A book at version 1: words by id with two indexes, and settings under their own keys. */
function seedBook() {
  fake.seed("book", 1, {
    words: {
      keyPath: "id",
      indexes: { byGroup: "group", byText: { keyPath: "text", unique: true } },
      records: words,
    },
    settings: { records: [["counter", 0]] },
  });
}

describe("requests inside one transaction", () => {
  it("keeps the transaction active across awaits on its own requests, then commits them", async () => {
    seedBook();
    const db = await open("book", 1);
    const transaction = db.transaction("words", "readwrite", { durability: "strict" });
    const finished = done(transaction);
    // The creating code's own microtasks still count as its task.
    await Promise.resolve();
    const store = transaction.objectStore("words");
    const rename = async (id: string, text: string) => {
      const word = await settled(store.get(id));
      await settled(store.put({ ...word, text }));
    };
    await rename("w1", "apricot");
    await rename("w2", "grape");
    await finished;
    expect(fake.peek("book", "words", "w1")).toEqual({ id: "w1", text: "apricot", group: "a" });
    expect(fake.peek("book", "words", "w2")).toEqual({ id: "w2", text: "grape", group: "a" });
    expect(fake.commits).toEqual([{ durability: "strict" }]);
  });

  it.each([
    ["in a later macrotask", () => macrotask()],
    ["once the transaction has completed", (transaction: IDBTransaction) => done(transaction)],
  ])("commits by itself when idle and refuses a request made %s", async (_, wait) => {
    seedBook();
    const db = await open("book", 1);
    const transaction = db.transaction("settings", "readwrite");
    const store = transaction.objectStore("settings");
    const completed = done(transaction);
    await settled(store.put(1, "counter"));
    await wait(transaction);
    expect(() => store.put(2, "counter")).toThrow(
      expect.objectContaining({ name: "TransactionInactiveError" }),
    );
    await completed;
    expect(fake.peek("book", "settings", "counter")).toBe(1);
  });

  it("hands out copies: a value changed after put or after get is not what is stored", async () => {
    seedBook();
    const db = await open("book", 1);
    const transaction = db.transaction("settings", "readwrite");
    const finished = done(transaction);
    const store = transaction.objectStore("settings");
    const value = { list: [1] };
    const put = settled(store.put(value, "list"));
    value.list.push(2);
    await put;
    const read = await settled(store.get("list"));
    read.list.push(3);
    await finished;
    expect(fake.peek("book", "settings", "list")).toEqual({ list: [1] });
  });

  it("refuses writes in a read-only transaction and keys that are missing or not keys", async () => {
    seedBook();
    const db = await open("book", 1);
    const reader = db.transaction("words", "readonly").objectStore("words");
    expect(() => reader.put({ id: "w9" })).toThrow(
      expect.objectContaining({ name: "ReadOnlyError" }),
    );
    const writer = db.transaction(["words", "settings"], "readwrite");
    for (const value of [{ text: "no id" }, { id: true }, { id: null }, { id: NaN }, { id: {} }]) {
      expect(() => writer.objectStore("words").put(value), JSON.stringify(value)).toThrow(
        expect.objectContaining({ name: "DataError" }),
      );
    }
    expect(() => writer.objectStore("settings").put("x")).toThrow(
      expect.objectContaining({ name: "DataError" }),
    );
    expect(() => writer.objectStore("groups")).toThrow(
      expect.objectContaining({ name: "NotFoundError" }),
    );
  });
});

describe("an aborted transaction", () => {
  // Each cause strikes in a request queued after the transaction has replaced a word and put a
  // large value, and before one more put; the last column is the transaction's error.
  const causes: [string, (store: IDBObjectStore, transaction: IDBTransaction) => void, string][] = [
    [
      "abort()",
      (store, transaction) => {
        store.count().onsuccess = () => transaction.abort();
      },
      "none",
    ],
    ["a failed request", (store) => store.add({ id: "w1", text: "again" }), "ConstraintError"],
    [
      "a throw in a success handler",
      (store) => {
        store.get("w1").onsuccess = () => {
          throw new Error("the handler failed");
        };
      },
      "AbortError",
    ],
  ];

  it.each(causes)("drops every change and the space they took: %s", async (_, cause, error) => {
    seedBook();
    const before = fake.dump("book");
    const big = { id: "big", text: "x".repeat(1000) };
    // Room for the large value once, but not twice.
    const held = [...words, 0].reduce(
      (sum: number, value) => sum + JSON.stringify(value).length,
      0,
    );
    fake.quota = held + JSON.stringify(big).length + 100;
    const db = await open("book", 1);
    const transaction = db.transaction("words", "readwrite");
    const store = transaction.objectStore("words");
    store.put({ id: "w1", text: "changed", group: "a" });
    store.put(big);
    cause(store, transaction);
    const later = settled(store.put({ id: "w8", text: "queued after the cause" }));
    const outcome = await done(transaction).then(
      () => "complete",
      () => transaction.error?.name ?? "none",
    );
    expect(outcome).toBe(error);
    await expect(later).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.dump("book")).toEqual(before);
    expect(fake.commits).toEqual([]);
    // Had the aborted put's size stayed counted, this one would not fit.
    const retry = db.transaction("words", "readwrite");
    retry.objectStore("words").put(big);
    await done(retry);
    expect(fake.peek("book", "words", "big")).toEqual(big);
  });

  it("goes on when the failed request's handler prevents the default", async () => {
    seedBook();
    const db = await open("book", 1);
    const transaction = db.transaction("words", "readwrite");
    const store = transaction.objectStore("words");
    store.put({ id: "w8", text: "fig tree" });
    const clash = store.add({ id: "w1", text: "again" });
    clash.onerror = (event) => event.preventDefault();
    await done(transaction);
    expect(clash.error?.name).toBe("ConstraintError");
    expect(fake.peek("book", "words", "w8")).toEqual({ id: "w8", text: "fig tree" });
    expect(fake.peek("book", "words", "w1")).toEqual(words[1]);
  });

  it("fails a put past the quota with the browser's error and keeps nothing of it", async () => {
    seedBook();
    const db = await open("book", 1);
    const size = (value: unknown) => JSON.stringify(value).length;
    const total = words.reduce((sum, word) => sum + size(word), 0) + size(0);
    const longer = { ...words[1], text: "apple tree" };
    fake.quota = total + size(longer) - size(words[1]);
    // Replacing a value counts only what it adds; this one fills the quota exactly.
    const fits = db.transaction("words", "readwrite");
    fits.objectStore("words").put(longer);
    await done(fits);
    const over = db.transaction(["words", "settings"], "readwrite");
    const overDone = done(over);
    over.objectStore("settings").delete("counter");
    const put = settled(over.objectStore("words").put({ id: "w9", text: "x" }));
    await expect(put).rejects.toMatchObject({
      name: "QuotaExceededError",
      message: "The quota has been exceeded.",
    });
    await expect(overDone).rejects.toMatchObject({ name: "QuotaExceededError" });
    expect(fake.peek("book", "settings", "counter")).toBe(0);
    expect(fake.peek("book", "words", "w9")).toBeUndefined();
  });
});

describe("transactions of one database", () => {
  it("run one at a time in the order they were made, across connections", async () => {
    seedBook();
    const [first, second] = [await open("book", 1), await open("book", 1)];
    const steps: string[] = [];
    const increment = async (db: IDBDatabase, name: string) => {
      const transaction = db.transaction("settings", "readwrite");
      const store = transaction.objectStore("settings");
      const count = await settled(store.get("counter"));
      steps.push(`${name} read ${count}`);
      await settled(store.put(count + 1, "counter"));
      // Another connection's reader sees nothing of this until it commits.
      expect(fake.peek("book", "settings", "counter")).toBe(count);
      await done(transaction);
      steps.push(`${name} done`);
    };
    const reader = second.transaction("settings").objectStore("settings").get("counter");
    await Promise.all([increment(first, "A"), increment(second, "B"), increment(first, "C")]);
    expect(reader.result).toBe(0);
    expect(steps).toEqual(["A read 0", "A done", "B read 1", "B done", "C read 2", "C done"]);
    expect(fake.peek("book", "settings", "counter")).toBe(3);
  });
});

describe("keys and indexes", () => {
  it.each([
    [1, "1", -1],
    [10, 2, 1],
    [-Infinity, -1e300, -1],
    ["B", "a", -1],
    // By UTF-16 code units: a surrogate pair sorts below U+FFFF.
    ["\u{1F600}", "\uFFFF", -1],
    ["z", ["a"], -1],
    [[1, "b"], [1, "a"], 1],
    [[1], [1, 0], -1],
    [["a", 2], ["a", 2], 0],
  ])("orders %j against %j as %i", (a, b, order) => {
    expect(factory.cmp(a, b)).toBe(order);
  });

  it("lists an index by its key and then the primary key, leaving out records without one", async () => {
    seedBook();
    const db = await open("book", 1);
    const index = db.transaction("words").objectStore("words").index("byGroup");
    const [all, keys, first, count, inRange] = await Promise.all([
      settled(index.getAll()),
      settled(index.getAllKeys()),
      settled(index.get("a")),
      settled(index.count()),
      settled(index.getAllKeys(IDBKeyRange.bound(5, "a"))),
    ]);
    expect(all.map((word) => word.group)).toEqual([2, 10, "a", "a", "b"]);
    expect(keys).toEqual(["w5", "w4", "w1", "w2", "w3"]);
    expect(first).toEqual(words[1]);
    expect(count).toBe(5);
    expect(inRange).toEqual(["w4", "w1", "w2"]);
  });

  it("moves a replaced record in its indexes; fails a put that breaks a unique one", async () => {
    seedBook();
    const db = await open("book", 1);
    const same = db.transaction("words", "readwrite");
    same.objectStore("words").put({ ...words[1], group: "c" });
    await done(same);
    const clash = db.transaction("words", "readwrite");
    const clashed = done(clash);
    const put = settled(clash.objectStore("words").put({ id: "w9", text: "apple" }));
    await expect(put).rejects.toMatchObject({ name: "ConstraintError" });
    await expect(clashed).rejects.toMatchObject({ name: "ConstraintError" });
    const reader = db.transaction("words").objectStore("words");
    const [byText, wasA, nowC] = await Promise.all([
      settled(reader.index("byText").getAllKeys("apple")),
      settled(reader.index("byGroup").getAllKeys("a")),
      settled(reader.index("byGroup").getAllKeys("c")),
    ]);
    expect([byText, wasA, nowC]).toEqual([["w1"], ["w2"], ["w1"]]);
  });

  const walks: [
    string,
    (store: IDBObjectStore) => IDBRequest<IDBCursorWithValue | null>,
    string[],
  ][] = [
    [
      "a store forward from a key",
      (store) => store.openCursor(IDBKeyRange.lowerBound("w2")),
      ["fig", "pear", "plum", "kiwi", "lime", "date"],
    ],
    [
      "a store backward over a range",
      (store) => store.openCursor(IDBKeyRange.bound("w2", "w5", false, true), "prev"),
      ["plum", "pear", "fig"],
    ],
    [
      "an index forward over one key",
      (store) => store.index("byGroup").openCursor("a"),
      ["apple", "fig"],
    ],
    [
      "an index backward",
      (store) => store.index("byGroup").openCursor(null, "prev"),
      ["pear", "fig", "apple", "plum", "kiwi"],
    ],
  ];

  it.each(walks)(
    "walks a cursor over %s in order, deleting as it goes",
    async (_, openOn, expected) => {
      seedBook();
      const db = await open("book", 1);
      const transaction = db.transaction("words", "readwrite");
      const request = openOn(transaction.objectStore("words"));
      const seen: string[] = [];
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return;
        seen.push(cursor.value.text);
        cursor.delete();
        cursor.continue();
      };
      await done(transaction);
      expect(seen).toEqual(expected);
      const left = words.filter((word) => !expected.includes(word.text)).map((word) => word.id);
      expect(fake.dump("book")?.stores.words?.records.map(([key]) => key)).toEqual(left.sort());
    },
  );
});

describe("upgrades", () => {
  /** The old layout: the whole book as one JSON text under one key. */
  function seedOldLayout() {
    const book = { words: words.slice(0, 3), settings: { daily_goal: "25" } };
    fake.seed("book", 1, { entries: { records: [["book", JSON.stringify(book)]] } });
  }

  /** Moves the old layout into a store per kind of record, as the next version of the page. */
  const moveToStores: Upgrade = (db, transaction) => {
    const wordStore = db.createObjectStore("words", { keyPath: "id" });
    wordStore.createIndex("byText", "text", { unique: true });
    const settings = db.createObjectStore("settings");
    const read = transaction.objectStore("entries").get("book");
    read.onsuccess = () => {
      const book = JSON.parse(read.result as string);
      for (const word of book.words) wordStore.put(word);
      for (const [key, value] of Object.entries(book.settings)) settings.put(value, key);
      db.deleteObjectStore("entries");
    };
  };

  it("creates stores and indexes and moves the records over in one step", async () => {
    seedOldLayout();
    const versions: [number, number | null][] = [];
    const db = await open("book", 2, (db, transaction, event) => {
      versions.push([event.oldVersion, event.newVersion]);
      moveToStores(db, transaction, event);
    });
    expect(versions).toEqual([[1, 2]]);
    expect([db.version, [...db.objectStoreNames]]).toEqual([2, ["settings", "words"]]);
    expect(fake.dump("book")).toEqual({
      version: 2,
      stores: {
        words: {
          keyPath: "id",
          indexes: { byText: "text" },
          records: [
            ["w1", words[1]],
            ["w2", words[2]],
            ["w3", words[0]],
          ],
        },
        settings: { keyPath: null, indexes: {}, records: [["daily_goal", "25"]] },
      },
    });
    expect(fake.commits).toEqual([{ durability: "default" }]);
  });

  // Each failure strikes once the upgrade has created stores and started moving records.
  const failures: [string, Upgrade][] = [
    [
      "a throw in the upgrade handler",
      (db, transaction, event) => {
        moveToStores(db, transaction, event);
        throw new Error("the upgrade failed");
      },
    ],
    [
      "a failed request",
      (db, transaction, event) => {
        moveToStores(db, transaction, event);
        const settings = transaction.objectStore("settings");
        settings.add("once", "key");
        settings.add("twice", "key");
      },
    ],
    [
      "abort()",
      (db, transaction, event) => {
        moveToStores(db, transaction, event);
        transaction.objectStore("words").count().onsuccess = () => transaction.abort();
      },
    ],
    [
      "records that break a new unique index",
      (db, transaction, event) => {
        moveToStores(db, transaction, event);
        const settings = transaction.objectStore("settings");
        settings.put({ id: 1 }, "a");
        settings.put({ id: 1 }, "b").onsuccess = () => {
          settings.createIndex("byId", "id", { unique: true });
        };
      },
    ],
  ];

  it.each(failures)("that fails leaves the old version whole: %s", async (_, upgrade) => {
    seedOldLayout();
    const before = fake.dump("book");
    await expect(open("book", 2, upgrade)).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.dump("book")).toEqual(before);
    expect(fake.commits).toEqual([]);
    const db = await open("book");
    expect([db.version, [...db.objectStoreNames]]).toEqual([1, ["entries"]]);
  });

  it("fails an open below the stored version", async () => {
    seedOldLayout();
    await open("book", 3, moveToStores);
    await expect(open("book", 2)).rejects.toMatchObject({ name: "VersionError" });
  });

  it.each([
    ["closes when asked", true, ["versionchange 1 to 2", "upgrade", "opened"]],
    [
      "stays open until later",
      false,
      ["versionchange 1 to 2", "blocked", "closed", "upgrade", "opened"],
    ],
  ])("waits for another connection that %s", async (_, closeAtOnce, expected) => {
    seedOldLayout();
    const older = await open("book", 1);
    const events: string[] = [];
    // A write the older connection made just before; the upgrade must see it.
    const write = older.transaction("entries", "readwrite");
    write.objectStore("entries").put("kept", "note");
    older.onversionchange = (event) => {
      events.push(`versionchange ${event.oldVersion} to ${event.newVersion}`);
      if (closeAtOnce) older.close();
    };
    const request = factory.open("book", 2);
    request.onblocked = () => {
      events.push("blocked");
      setTimeout(() => {
        events.push("closed");
        older.close();
      }, 0);
    };
    request.onupgradeneeded = () => {
      events.push("upgrade");
      const read = request.transaction!.objectStore("entries").get("note");
      read.onsuccess = () => events.push(`note ${read.result}`);
    };
    await settled(request);
    events.push("opened");
    expect(events.filter((event) => !event.startsWith("note"))).toEqual(expected);
    expect(events).toContain("note kept");
  });
});

describe("a crash", () => {
  /**
   * Three transactions of three requests each: read the counter, write it plus one, and read
   * the count of settings, so that a crash can strike after a write of the same transaction.
   */
  async function countThreeTimes(db: IDBDatabase) {
    for (let i = 0; i < 3; i += 1) {
      const transaction = db.transaction("settings", "readwrite");
      const store = transaction.objectStore("settings");
      const count = await settled(store.get("counter"));
      store.put(count + 1, "counter");
      store.count();
      await done(transaction);
    }
  }

  it.each([0, 1, 2, 3, 4, 5])(
    "after %i requests keeps only the transactions committed before it",
    async (requests) => {
      seedBook();
      const db = await open("book", 1);
      const closed = new Promise((resolve) => (db.onclose = resolve));
      fake.crashAfter(requests);
      let settledAtAll = false;
      void countThreeTimes(db).finally(() => (settledAtAll = true));
      await closed;
      await macrotask();
      expect(settledAtAll).toBe(false);
      fake.restart();
      expect(() => db.transaction("settings")).toThrow(
        expect.objectContaining({ name: "InvalidStateError" }),
      );
      const committed = Math.floor(requests / 3);
      expect(fake.peek("book", "settings", "counter")).toBe(committed);
      // The restarted browser runs as before, over what had been committed.
      await countThreeTimes(await open("book", 1));
      expect(fake.peek("book", "settings", "counter")).toBe(committed + 3);
    },
  );

  it("in an upgrade leaves the old version, and the open never settles", async () => {
    fake.seed("book", 1, { entries: { records: [["book", "{}"]] } });
    const before = fake.dump("book");
    fake.crashAfter(1);
    const request = factory.open("book", 2);
    let outcome = "none";
    request.onsuccess = () => (outcome = "success");
    request.onerror = () => (outcome = "error");
    request.onupgradeneeded = () => {
      const store = request.result.createObjectStore("words", { keyPath: "id" });
      for (const id of ["w1", "w2", "w3"]) store.put({ id });
    };
    for (let i = 0; i < 10; i += 1) await macrotask();
    fake.restart();
    expect([outcome, fake.dump("book")]).toEqual(["none", before]);
    expect((await open("book")).version).toBe(1);
  });
});

describe("a pause", () => {
  it("holds back the requests after the given number until released, then runs them in order", async () => {
    seedBook();
    const db = await open("book", 1);
    const release = fake.pauseAfter(2);
    const transaction = db.transaction("settings", "readwrite");
    const store = transaction.objectStore("settings");
    const finished: number[] = [];
    for (const value of [1, 2, 3, 4]) {
      store.put(value, "counter").onsuccess = () => finished.push(value);
    }
    const committed = done(transaction);
    for (let i = 0; i < 5; i += 1) await macrotask();
    expect(finished).toEqual([1, 2]);
    expect(fake.peek("book", "settings", "counter")).toBe(0);
    release();
    await committed;
    expect(finished).toEqual([1, 2, 3, 4]);
    expect(fake.peek("book", "settings", "counter")).toBe(4);
  });
});

describe("the test set-up's helpers", () => {
  it("keep running under fake timers", async () => {
    seedBook();
    vi.useFakeTimers();
    try {
      const db = await open("book", 1);
      await expect(settled(db.transaction("words").objectStore("words").count())).resolves.toBe(7);
    } finally {
      vi.useRealTimers();
    }
  });

  it("idle() waits until every queued request and commit has run, chained ones too", async () => {
    seedBook();
    const db = await open("book", 1);
    const first = db.transaction("settings", "readwrite");
    first.objectStore("settings").put(1, "counter");
    first.oncomplete = () => {
      const second = db.transaction("settings", "readwrite");
      second.objectStore("settings").put(2, "counter");
    };
    await fake.idle();
    expect(fake.peek("book", "settings", "counter")).toBe(2);
  });

  it("clear() empties the records and resets commits and quota, keeping schemas and connections", async () => {
    seedBook();
    const db = await open("book", 1);
    const before = db.transaction("settings", "readwrite");
    before.objectStore("settings").put(1, "counter");
    await done(before);
    fake.quota = 1000;
    fake.clear();
    expect([fake.commits, fake.quota]).toEqual([[], Infinity]);
    const transaction = db.transaction("words", "readwrite");
    const store = transaction.objectStore("words");
    store.put({ id: "w1", text: "apple" });
    await done(transaction);
    expect(fake.dump("book")?.stores.words).toEqual({
      keyPath: "id",
      indexes: { byGroup: "group", byText: "text" },
      records: [["w1", { id: "w1", text: "apple" }]],
    });
    expect(fake.commits).toEqual([{ durability: "default" }]);
  });
});
