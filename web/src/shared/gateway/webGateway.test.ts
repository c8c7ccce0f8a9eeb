import { buildNewWord, initialWordState, type ReviewLog, type Word } from "../records";
import { asFactory, FakeIndexedDb } from "../testing/fakeIndexedDb";
import { runTx, settled } from "./idb";
import { backupStores, databaseName, databaseVersion, putBackup } from "./web-layout";
import { memoryGateway } from "../testing/memoryGateway";
import { WebGateway, webMessages, webStoragePath } from "./webGateway";

const t0 = 1_714_521_600_000;
const clockNow = 9_999;

function makeWord(text: string, id = `w_${text}`, extra: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: text, meanings: ["义"] }, t0, id), ...extra };
}

function makeLog(id: string, wordId: string, reviewedAt = t0): ReviewLog {
  return {
    id,
    wordId,
    result: "wrong",
    hintUsed: true,
    answerText: "x",
    expectedAnswer: "y",
    weightBefore: 3,
    weightAfter: 4,
    intervalBefore: 0,
    intervalAfter: 0.007,
    reviewedAt,
  };
}

const group = (id: string, name = id) => ({
  id,
  name,
  enabled: true,
  createdAt: 1,
  updatedAt: 1,
});

let fake: FakeIndexedDb;
let store: WebGateway;

beforeEach(() => {
  fake = new FakeIndexedDb();
  store = memoryGateway({ fake, clock: () => clockNow });
});

describe("a fresh store", () => {
  it("answers an empty store and the fixed path texts in a fresh browser", async () => {
    await expect(store.listWords()).resolves.toEqual([]);
    await expect(store.listGroups()).resolves.toEqual([]);
    await expect(store.listReviewLogs()).resolves.toEqual([]);
    await expect(store.getSettings()).resolves.toEqual({});
    await expect(store.getDatabasePath()).resolves.toBe(webStoragePath);
    await expect(store.getBackupDir()).resolves.toBe("浏览器 localStorage（开发 / E2E 回退存储）");
    expect(store.kind).toBe("web");
  });

  it("never shares objects with callers", async () => {
    const word = makeWord("apple");
    await store.insertWord(word);
    word.meanings.push("changed");
    const [listed] = await store.listWords();
    listed!.word = "changed too";
    expect((await store.listWords())[0]).toEqual(makeWord("apple"));
  });

  it("lets a failing storage write through and keeps the earlier content", async () => {
    await store.insertWord(makeWord("apple"));
    fake.quota = 1;
    await expect(store.insertWord(makeWord("pear"))).rejects.toMatchObject({
      name: "QuotaExceededError",
    });
    fake.quota = Infinity;
    expect((await store.listWords()).map((w) => w.word)).toEqual(["apple"]);
  });
});

describe("words", () => {
  it("refuses a second word with the same normalised form", async () => {
    await store.insertWord(makeWord("Apple"));
    await expect(store.insertWord(makeWord("apple", "w_2"))).rejects.toThrow(
      /^词库中已存在同名单词$/,
    );
  });

  it("updates a word with the edited record, refusing a missing id or a clash", async () => {
    await store.insertWord(makeWord("apple", "w_1"));
    await store.insertWord(makeWord("pear", "w_2"));
    await expect(store.updateWord(makeWord("plum", "w_9"))).rejects.toThrow(
      /^单词不存在或已被删除$/,
    );
    await expect(store.updateWord(makeWord("apple", "w_2"))).rejects.toThrow(
      /^词库中已存在同名单词$/,
    );
    const edited = makeWord("apple", "w_1", { createdAt: 5, notes: "红" });
    await store.updateWord(edited);
    expect((await store.listWords())[0]).toEqual(edited);
  });

  it("switches listed words without touching updatedAt, and does nothing for no ids", async () => {
    await store.insertWord(makeWord("a", "w_1"));
    await store.insertWord(makeWord("b", "w_2"));
    await store.setWordsEnabled(["w_1"], false);
    await store.setWordsStudyEnabled(["w_2"], false);
    await store.setWordsDictationEnabled(["w_1", "w_2"], false);
    const commits = fake.commits.length;
    await store.setWordsEnabled([], true);
    await store.setStudySelection([], []);
    await store.setWordsGroup([], "g_1", 1);
    await store.deleteWords([]);
    expect(fake.commits).toHaveLength(commits);
    const words = await store.listWords();
    expect(words.map((w) => [w.enabled, w.studyEnabled, w.dictationEnabled, w.updatedAt])).toEqual([
      [false, true, false, t0],
      [true, false, false, t0],
    ]);
  });

  it("switches study selection on for an id in both lists", async () => {
    await store.insertWord(makeWord("a", "w_1", { studyEnabled: false }));
    await store.insertWord(makeWord("b", "w_2"));
    await store.setStudySelection(["w_1"], ["w_1", "w_2"]);
    expect((await store.listWords()).map((w) => w.studyEnabled)).toEqual([true, false]);
  });

  it("sets group and mark with the change time", async () => {
    await store.insertWord(makeWord("a", "w_1"));
    await store.insertGroup(group("g_1"));
    await store.setWordsGroup(["w_1"], "g_1", 50);
    await expect(store.setWordsGroup(["w_1"], "g_missing", 55)).rejects.toThrow(
      /^FOREIGN KEY constraint failed$/,
    );
    await store.setWordMark("w_1", "later", 60);
    expect((await store.listWords())[0]).toMatchObject({
      groupId: "g_1",
      mark: "later",
      updatedAt: 60,
    });
    await store.setWordsGroup(["w_1"], undefined, 70);
    expect((await store.listWords())[0]).toMatchObject({ groupId: null, updatedAt: 70 });
    await expect(store.setWordMark("w_9", "none", 1)).rejects.toThrow(/^单词不存在或已被删除$/);
  });

  it("deletes words together with their review logs", async () => {
    await store.insertWord(makeWord("a", "w_1"));
    await store.insertWord(makeWord("b", "w_2"));
    await store.submitReview(makeWord("a", "w_1"), makeLog("log_1", "w_1"));
    await store.submitReview(makeWord("b", "w_2"), makeLog("log_2", "w_2"));
    await store.deleteWord("w_1");
    expect((await store.listWords()).map((w) => w.id)).toEqual(["w_2"]);
    expect((await store.listReviewLogs()).map((l) => l.id)).toEqual(["log_2"]);
  });
});

describe("field edits", () => {
  beforeEach(async () => {
    await store.insertGroup(group("g_1", "水果"));
    await store.insertGroup(group("g_2", "工具"));
    await store.insertWord(makeWord("apple", "w_1", { groupId: "g_1", mark: "starred" }));
    await store.insertWord(makeWord("pear", "w_2"));
  });

  it("writes only the patched fields in their stored form, and answers the stored word", async () => {
    const edited = await store.editWord("w_1", { word: "  Apples ", notes: " 复数 " }, 500);
    expect(edited).toEqual({
      ...makeWord("apple", "w_1", { groupId: "g_1", mark: "starred" }),
      word: "Apples",
      normalizedWord: "apples",
      notes: "复数",
      updatedAt: 500,
    });
    expect((await store.listWords())[0]).toEqual(edited);
    await expect(store.editGroup("g_1", { enabled: false }, 600)).resolves.toEqual({
      ...group("g_1", "水果"),
      enabled: false,
      updatedAt: 600,
    });
  });

  it.each([
    ["a missing word", () => store.editWord("w_9", { notes: "x" }, 1), "单词不存在或已被删除"],
    ["a taken spelling", () => store.editWord("w_2", { word: "APPLE" }, 1), "词库中已存在同名单词"],
    [
      "a missing group",
      () => store.editWord("w_2", { groupId: "g_9" }, 1),
      "FOREIGN KEY constraint failed",
    ],
    [
      "a missing group's rename",
      () => store.editGroup("g_9", { name: "x" }, 1),
      "分组不存在或已被删除",
    ],
    ["a taken group name", () => store.editGroup("g_2", { name: "水果" }, 1), "已存在同名分组"],
  ])("refuses %s and changes nothing", async (_case, edit, message) => {
    const before = fake.dump("quillpad");
    await expect(edit()).rejects.toThrow(new RegExp(`^${message}$`));
    expect(fake.dump("quillpad")).toEqual(before);
  });
});

describe("groups", () => {
  it("refuses names equal after full lower-casing, but not the group itself", async () => {
    await store.insertGroup(group("g_1", "Ärzte"));
    await expect(store.insertGroup(group("g_2", "äRZTE"))).rejects.toThrow(/^已存在同名分组$/);
    await store.updateGroup({ ...group("g_1", "ärzte"), createdAt: 9 });
    expect(await store.listGroups()).toEqual([{ ...group("g_1", "ärzte"), createdAt: 9 }]);
    await store.insertGroup(group("g_2", "Bäume"));
    await expect(store.updateGroup(group("g_2", "ÄRZTE"))).rejects.toThrow(/^已存在同名分组$/);
    await expect(store.updateGroup(group("g_9", "x"))).rejects.toThrow(/^分组不存在或已被删除$/);
  });

  it("ungroups the words of a deleted group and accepts a missing one", async () => {
    await store.insertGroup(group("g_1", "水果"));
    await store.insertGroup(group("g_2", "工具"));
    await store.insertWord(makeWord("a", "w_1", { groupId: "g_1" }));
    await store.insertWord(makeWord("b", "w_2", { groupId: "g_2" }));
    await store.deleteGroup("g_1");
    await store.deleteGroup("g_none");
    expect(await store.listGroups()).toEqual([group("g_2", "工具")]);
    expect((await store.listWords()).map((w) => [w.groupId, w.updatedAt])).toEqual([
      [null, t0],
      ["g_2", t0],
    ]);
  });
});

describe("reviews", () => {
  beforeEach(async () => {
    await store.insertWord(makeWord("a", "w_1"));
  });

  it("stores the graded word with its log and lists logs from a time on", async () => {
    const graded = makeWord("a", "w_1", { weight: 4, attemptCount: 1 });
    await store.submitReview(graded, makeLog("log_1", "w_1", 100));
    await store.submitReview(graded, makeLog("log_2", "w_1", 200));
    expect((await store.listWords())[0]).toEqual(graded);
    expect((await store.listReviewLogs(150)).map((l) => l.id)).toEqual(["log_2"]);
    expect((await store.listReviewLogs(null)).map((l) => l.id)).toEqual(["log_1", "log_2"]);
    await expect(store.submitReview(makeWord("z", "w_9"), makeLog("log_3", "w_9"))).rejects.toThrow(
      /^单词不存在或已被删除$/,
    );
  });

  it("undoes a review by restoring the word and replacing its log with the skip", async () => {
    await store.submitReview(makeWord("a", "w_1", { weight: 5 }), makeLog("log_1", "w_1"));
    await expect(
      store.undoReview("log_x", makeWord("a", "w_1"), makeLog("s", "w_1")),
    ).rejects.toThrow(/^复习记录不存在或已被撤销$/);
    await expect(
      store.undoReview("log_1", makeWord("z", "w_9"), makeLog("s", "w_9")),
    ).rejects.toThrow(/^单词不存在或已被删除$/);
    await store.undoReview("log_1", makeWord("a", "w_1"), makeLog("skip_1", "w_1"));
    expect((await store.listWords())[0]?.weight).toBe(3);
    expect((await store.listReviewLogs()).map((l) => l.id)).toEqual(["skip_1"]);
  });

  it("writes only the learning state, so an edit made while the card showed stays", async () => {
    await store.insertGroup(group("g_1"));
    await store.updateWord(makeWord("a", "w_1", { mark: "starred", enabled: false }));
    const answered = makeWord("a", "w_1", { weight: 6.6, wrongCount: 1, updatedAt: 900 });
    await store.submitReview(answered, makeLog("log_1", "w_1"));
    expect((await store.listWords())[0]).toMatchObject({
      mark: "starred",
      enabled: false,
      weight: 6.6,
      wrongCount: 1,
      updatedAt: 900,
    });
    await store.updateWord(makeWord("a", "w_1", { groupId: "g_1", weight: 6.6, wrongCount: 1 }));
    await store.undoReview("log_1", makeWord("a", "w_1"), makeLog("skip_1", "w_1"));
    expect((await store.listWords())[0]).toMatchObject({
      groupId: "g_1",
      weight: 3,
      wrongCount: 0,
    });
  });

  it("keeps the stored learning state when an edit was made from an older copy", async () => {
    const older = (await store.listWords())[0]!;
    const answered = makeWord("a", "w_1", {
      weight: 6.6,
      attemptCount: 1,
      wrongCount: 1,
      dictationState: { ...initialWordState(t0), attemptCount: 2 },
    });
    await store.submitReview(answered, makeLog("log_1", "w_1"));
    const edit = { ...older, meanings: ["新义"], mark: "later" as const, updatedAt: 950 };
    await store.updateWord(edit);
    expect((await store.listWords())[0]).toEqual({
      ...edit,
      weight: 6.6,
      attemptCount: 1,
      wrongCount: 1,
      dictationState: answered.dictationState,
    });
    expect((await store.listReviewLogs()).map((log) => log.id)).toEqual(["log_1"]);
  });

  describe("the practice session's answer and take-back", () => {
    const answer = (log: ReviewLog) => (stored: Word) => ({ word: { ...stored, weight: 7 }, log });
    const skip = (id: string, wordId = "w_1"): ReviewLog => ({
      ...makeLog(id, wordId, 300),
      result: "skipped",
    });
    const firstState = makeWord("a", "w_1");

    async function answerTwice(): Promise<Word> {
      await store.submitReview(makeWord("a", "w_1", { weight: 5 }), makeLog("log_1", "w_1", 100));
      await store.submitReview(makeWord("a", "w_1", { weight: 6 }), makeLog("log_2", "w_1", 200));
      return (await store.listWords())[0]!;
    }

    it.each<[string, (answered: Word) => Promise<unknown>, string]>([
      [
        "an answer under a stored log's id",
        (w) => store.recordReview(w, answer(makeLog("log_2", "w_1"))),
        webMessages.takenLogId,
      ],
      [
        "an answer logged for a missing word",
        (w) => store.recordReview(w, answer(makeLog("log_3", "w_9"))),
        webMessages.missingKey,
      ],
      [
        "a take-back whose skip has another stored log's id",
        (w) => store.takeBackReview("log_1", w, firstState, skip("log_2")),
        webMessages.takenLogId,
      ],
      [
        "a take-back whose skip names a missing word",
        (w) => store.takeBackReview("log_1", w, firstState, skip("log_3", "w_9")),
        webMessages.missingKey,
      ],
    ])("refuses %s as the desktop's keys do, writing nothing", async (_, change, message) => {
      const answered = await answerTwice();
      const logs = await store.listReviewLogs();
      await expect(change(answered)).rejects.toHaveProperty("message", message);
      expect(await store.listWords()).toEqual([answered]);
      expect(await store.listReviewLogs()).toEqual(logs);
    });

    it("lets a take-back's skip take the id of the answer it withdraws", async () => {
      const answered = await answerTwice();
      await store.takeBackReview("log_2", answered, firstState, skip("log_2"));
      expect((await store.listWords())[0]?.weight).toBe(3);
      expect(await store.listReviewLogs()).toEqual([makeLog("log_1", "w_1", 100), skip("log_2")]);
    });
  });

  it("resets every learning state and removes the logs, keeping the rest", async () => {
    await store.insertGroup(group("g_1"));
    const word = makeWord("b", "w_2", {
      weight: 6,
      repetitions: 3,
      lastResult: "correct",
      lastReviewedAt: 10,
      dictationState: { ...initialWordState(1), weight: 7 },
      enabled: false,
      mark: "starred",
      groupId: "g_1",
    });
    await store.insertWord(word);
    await store.submitReview(word, makeLog("log_1", "w_2"));
    await store.resetProgress(500);
    const reset = (await store.listWords())[1];
    expect(reset).toEqual({
      ...word,
      ...initialWordState(500),
      dictationState: initialWordState(500),
      updatedAt: 500,
    });
    expect(await store.listReviewLogs()).toEqual([]);
  });
});

describe("telling the other tabs", () => {
  it("announces each change once it is stored, and no read, refusal or change that stored nothing", async () => {
    const heldAtAnnounce: unknown[] = [];
    const tabs = {
      announce: () => heldAtAnnounce.push(fake.peek("quillpad", "words", "w_apple")),
      subscribe: () => () => {},
    };
    const told = memoryGateway({ fake, clock: () => clockNow, tabs });
    await told.insertWord(makeWord("apple"));
    expect(heldAtAnnounce).toEqual([makeWord("apple")]);

    await told.listWords();
    await told.listBackups();
    await expect(told.insertWord(makeWord("apple"))).rejects.toThrow(/^词库中已存在同名单词$/);
    await told.seedImport([makeWord("seed")], 1);
    await told.seedImport([makeWord("seed")], 2);
    await told.createBackup("2024-05-01", 3, false);
    await told.createBackup("2024-05-01", 4, false);
    fake.quota = 1;
    await expect(told.setSetting("theme", "paper", 5)).rejects.toMatchObject({
      name: "QuotaExceededError",
    });
    // The first seed import and the first automatic copy stored something; nothing else did.
    expect(heldAtAnnounce).toHaveLength(3);
  });
});

describe("settings", () => {
  it("stores text values by key", async () => {
    await store.setSetting("theme", "paper", 1);
    await store.setSetting("theme", "ink", 2);
    await store.setSetting("volume", "0.5", 3);
    await expect(store.getSettings()).resolves.toEqual({ theme: "ink", volume: "0.5" });
  });
});

describe("importing words", () => {
  it("skips known words, or updates them keeping identity, switches, group, mark and dictation", async () => {
    await store.insertGroup(group("g_1"));
    const stored = makeWord("apple", "w_old", {
      createdAt: 1,
      enabled: false,
      dictationEnabled: false,
      studyEnabled: false,
      groupId: "g_1",
      mark: "starred",
      dictationState: { ...initialWordState(2), weight: 6 },
    });
    await store.insertWord(stored);
    const incoming = [makeWord("Apple", "w_new", { notes: "新", weight: 1 }), makeWord("pear")];
    await expect(store.importWords(incoming, false)).resolves.toEqual({
      inserted: 1,
      updated: 0,
      skipped: 1,
      issues: [],
    });
    await expect(store.importWords(incoming, false)).resolves.toMatchObject({
      inserted: 0,
      skipped: 2,
    });
    await expect(store.importWords(incoming, true)).resolves.toMatchObject({
      inserted: 0,
      updated: 2,
    });
    const [apple] = await store.listWords();
    expect(apple).toEqual({
      ...incoming[0],
      id: "w_old",
      createdAt: 1,
      enabled: false,
      dictationEnabled: false,
      studyEnabled: false,
      groupId: "g_1",
      mark: "starred",
      dictationState: stored.dictationState,
    });
  });

  it.each([
    [false, { inserted: 1, updated: 0, skipped: 1 }],
    [true, { inserted: 1, updated: 1, skipped: 0 }],
  ])("treats a repeated word in one list with replaceState %s", async (replace, counts) => {
    const list = [makeWord("kiwi", "w_a"), makeWord("KIWI", "w_b")];
    await expect(store.importWords(list, replace)).resolves.toEqual({ ...counts, issues: [] });
    expect((await store.listWords()).map((w) => [w.id, w.word])).toEqual([
      ["w_a", replace ? "KIWI" : "kiwi"],
    ]);
  });

  it("imports the seed words once, while a restore of them always merges", async () => {
    const seeds = [makeWord("one"), makeWord("two")];
    await expect(store.seedImport(seeds, 1)).resolves.toMatchObject({ inserted: 2 });
    expect((await store.getSettings()).seed_imported).toBe("true");
    await store.deleteWord("w_one");
    await expect(store.seedImport(seeds, 2)).resolves.toEqual({
      inserted: 0,
      updated: 0,
      skipped: 2,
      issues: [],
    });
    await expect(store.restoreSeed(seeds, 3)).resolves.toMatchObject({ inserted: 1, skipped: 1 });
  });
});

describe("backups", () => {
  const daily = (day: number) => `quillpad-backup-2024-05-${String(day).padStart(2, "0")}.sqlite3`;

  it("names automatic and manual copies and refuses a malformed day key", async () => {
    await store.insertWord(makeWord("词"));
    const data = JSON.stringify({ words: [makeWord("词")], groups: [], logs: [], settings: {} });
    await expect(store.createBackup("2024-05-01", 10, false)).resolves.toEqual({
      fileName: daily(1),
      createdAt: 10,
      size: new TextEncoder().encode(data).length,
    });
    expect(fake.peek("quillpad", "backupTexts", daily(1))).toBe(data);
    expect((await store.createBackup("2024-05-01", 11, true)).fileName).toBe(
      "quillpad-backup-2024-05-01-11.sqlite3",
    );
    await expect(store.createBackup("2024-5-1", 12, false)).rejects.toThrow(/^备份日期格式无效$/);
  });

  it("makes the day's automatic copy once", async () => {
    const first = await store.createBackup("2024-05-01", 10, false);
    await store.insertWord(makeWord("later"));
    await expect(store.createBackup("2024-05-01", 20, false)).resolves.toEqual(first);
    expect(await store.listBackups()).toEqual([first]);
  });

  it("keeps the newest twelve daily copies and every manual one", async () => {
    await store.createBackup("2024-04-30", 1, true);
    for (let day = 1; day <= 13; day += 1)
      await store.createBackup(`2024-05-${String(day).padStart(2, "0")}`, 100 + day, false);
    const names = (await store.listBackups()).map((b) => b.fileName);
    expect(names).toHaveLength(13);
    expect(names).not.toContain(daily(1));
    expect(names[0]).toBe(daily(13));
    expect(names.at(-1)).toBe("quillpad-backup-2024-04-30-1.sqlite3");
  });

  describe("restore", () => {
    const name = daily(1);
    /** Stores a backup holding `data` as it is, as an older page or a damaged store may have. */
    const putRawBackup = async (data: string) => {
      await store.listBackups();
      const db = await settled(asFactory(fake).open(databaseName, databaseVersion));
      await runTx(db, backupStores, "readwrite", async (tx) => {
        putBackup(tx, name, { createdAt: 1, data });
      });
      db.close();
    };
    const bookOf = (text: string | undefined) => JSON.parse(text ?? "null") as unknown;

    it.each([
      ["a name outside the pattern", "backup.sqlite3", "2024-05-02", "备份文件名无效"],
      ["an unknown name", daily(9), "2024-05-02", "备份文件不存在或已被清理"],
      ["a malformed day key", name, "20240502", "备份日期格式无效"],
    ])("refuses %s and changes nothing", async (_case, fileName, dayKey, message) => {
      await putRawBackup(JSON.stringify({ words: [], groups: [], logs: [], settings: {} }));
      await store.insertWord(makeWord("live"));
      const before = fake.dump("quillpad");
      await expect(store.restoreBackup(fileName, dayKey, 5)).rejects.toThrow(
        new RegExp(`^${message}$`),
      );
      expect(fake.dump("quillpad")).toEqual(before);
    });

    it.each([
      ["{broken", "备份内容已损坏"],
      [JSON.stringify({ words: [], groups: {}, logs: [] }), "备份内容结构无效"],
      ["null", "备份内容结构无效"],
    ])("refuses backup content %j", async (data, message) => {
      await putRawBackup(data);
      await expect(store.restoreBackup(name, "2024-05-02", 5)).rejects.toThrow(
        new RegExp(`^${message}$`),
      );
      expect(await store.listBackups()).toHaveLength(1);
    });

    it("takes a manual safety copy and then puts the backup's book in place", async () => {
      const group = { id: "g_1", name: "旧组", enabled: false, createdAt: 2, updatedAt: 2 };
      const saved = {
        words: [makeWord("old", "w_old", { groupId: "g_1" })],
        groups: [group],
        logs: [makeLog("log_old", "w_old")],
        settings: { a: "1" },
      };
      await putRawBackup(JSON.stringify(saved));
      await store.insertWord(makeWord("live"));
      await store.submitReview(makeWord("live"), makeLog("log_live", "w_live"));
      await store.setSetting("b", "2", 1);
      const live = {
        words: await store.listWords(),
        groups: [],
        logs: await store.listReviewLogs(),
        settings: { b: "2" },
      };
      const safety = await store.restoreBackup(name, "2024-05-02", 77);
      expect(safety.fileName).toBe("quillpad-backup-2024-05-02-77.sqlite3");
      expect(await store.listWords()).toEqual(saved.words);
      expect(await store.listGroups()).toEqual(saved.groups);
      expect(await store.listReviewLogs()).toEqual(saved.logs);
      expect(await store.getSettings()).toEqual(saved.settings);
      expect(bookOf(fake.peek("quillpad", "backupTexts", safety.fileName) as string)).toEqual(live);
    });

    it("names the safety copy after the next free millisecond when its name is taken", async () => {
      await putRawBackup(JSON.stringify({ words: [], groups: [], logs: [] }));
      const manual = await store.createBackup("2024-05-02", 77, true);
      await store.createBackup("2024-05-02", 78, true);
      await store.insertWord(makeWord("live"));
      const safety = await store.restoreBackup(name, "2024-05-02", 77);
      expect(safety.fileName).toBe("quillpad-backup-2024-05-02-79.sqlite3");
      const text = (fileName: string) => fake.peek("quillpad", "backupTexts", fileName) as string;
      expect(bookOf(text(safety.fileName))).toMatchObject({ words: [makeWord("live")] });
      expect(bookOf(text(manual.fileName))).toMatchObject({ words: [] });
      expect(await store.listWords()).toEqual([]);
    });
  });
});

describe("saveJsonFile", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("offers a download under the given name and releases it after a second", async () => {
    vi.useFakeTimers();
    const create = vi.fn((_blob: Blob) => "blob:quillpad/1");
    const revoke = vi.fn();
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      expect(this.download).toBe("words.json");
      expect(this.href).toBe("blob:quillpad/1");
    });
    await expect(store.saveJsonFile("words.json", '{"a":1}')).resolves.toBe("words.json");
    expect(click).toHaveBeenCalledTimes(1);
    const blob = create.mock.calls[0]![0];
    expect(blob.type).toBe("application/json;charset=utf-8");
    await expect(blob.text()).resolves.toBe('{"a":1}');
    vi.advanceTimersByTime(999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith("blob:quillpad/1");
  });
});
