import { buildNewWord, type ReviewLog, type WordGroup } from "../records";
import { FakeBridge, installFakeBridge, removeFakeBridge } from "../testing/fakeBridge";
import { toCommandError } from "./commandError";
import { DesktopGateway } from "./desktopGateway";

const word = buildNewWord({ word: "apple", meanings: ["苹果"] }, 1000, "w_1");
const group: WordGroup = { id: "g_1", name: "水果", enabled: true, createdAt: 1, updatedAt: 2 };
const log: ReviewLog = {
  id: "log_1",
  wordId: "w_1",
  result: "correct",
  hintUsed: false,
  answerText: "apple",
  expectedAnswer: "apple",
  weightBefore: 3,
  weightAfter: 2.5,
  intervalBefore: 0,
  intervalAfter: 1,
  reviewedAt: 2000,
};

let bridge: FakeBridge;
const gateway = new DesktopGateway();

beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(removeFakeBridge);

describe("DesktopGateway", () => {
  type Case = [string, (g: DesktopGateway) => Promise<unknown>, string, object];
  it.each<Case>([
    ["listWords", (g) => g.listWords(), "list_words", {}],
    ["insertWord", (g) => g.insertWord(word), "insert_word", { word }],
    ["updateWord", (g) => g.updateWord(word), "update_word", { word }],
    [
      "setWordsEnabled",
      (g) => g.setWordsEnabled(["a"], false),
      "set_words_enabled",
      { ids: ["a"], enabled: false },
    ],
    [
      "setWordsDictationEnabled",
      (g) => g.setWordsDictationEnabled(["a"], true),
      "set_words_dictation_enabled",
      { ids: ["a"], enabled: true },
    ],
    [
      "setWordsStudyEnabled",
      (g) => g.setWordsStudyEnabled([], true),
      "set_words_study_enabled",
      { ids: [], enabled: true },
    ],
    [
      "setStudySelection",
      (g) => g.setStudySelection(["a"], ["b"]),
      "set_study_selection",
      { enableIds: ["a"], disableIds: ["b"] },
    ],
    [
      "setWordsGroup",
      (g) => g.setWordsGroup(["a"], "g_1", 5),
      "set_words_group",
      { ids: ["a"], groupId: "g_1", now: 5 },
    ],
    [
      "setWordsGroup without a group",
      (g) => g.setWordsGroup(["a"], undefined, 5),
      "set_words_group",
      { ids: ["a"], now: 5 },
    ],
    [
      "setWordMark",
      (g) => g.setWordMark("w_1", "later", 5),
      "set_word_mark",
      { id: "w_1", mark: "later", now: 5 },
    ],
    ["deleteWord", (g) => g.deleteWord("w_1"), "delete_word", { id: "w_1" }],
    ["deleteWords", (g) => g.deleteWords(["w_1", "w_2"]), "delete_words", { ids: ["w_1", "w_2"] }],
    ["listGroups", (g) => g.listGroups(), "list_groups", {}],
    ["insertGroup", (g) => g.insertGroup(group), "insert_group", { group }],
    ["updateGroup", (g) => g.updateGroup(group), "update_group", { group }],
    ["deleteGroup", (g) => g.deleteGroup("g_1"), "delete_group", { id: "g_1" }],
    ["submitReview", (g) => g.submitReview(word, log), "submit_review", { word, log }],
    [
      "undoReview",
      (g) => g.undoReview("log_1", word, log),
      "undo_review",
      { logId: "log_1", restoredWord: word, skipLog: log },
    ],
    [
      "listReviewLogs without since",
      (g) => g.listReviewLogs(),
      "list_review_logs",
      { since: null },
    ],
    ["listReviewLogs from 1970", (g) => g.listReviewLogs(0), "list_review_logs", { since: 0 }],
    ["getSettings", (g) => g.getSettings(), "get_settings", {}],
    [
      "setSetting",
      (g) => g.setSetting("theme", "paper", 5),
      "set_setting",
      { key: "theme", value: "paper", now: 5 },
    ],
    [
      "importWords",
      (g) => g.importWords([word], true),
      "import_words",
      { words: [word], replaceState: true },
    ],
    ["seedImport", (g) => g.seedImport([word], 5), "seed_import", { words: [word], now: 5 }],
    ["restoreSeed", (g) => g.restoreSeed([word], 5), "restore_seed", { words: [word], now: 5 }],
    ["resetProgress", (g) => g.resetProgress(5), "reset_progress", { now: 5 }],
    ["getDatabasePath", (g) => g.getDatabasePath(), "get_database_path", {}],
    [
      "saveJsonFile",
      (g) => g.saveJsonFile("a.json", "{}"),
      "export_json_file",
      { defaultName: "a.json", content: "{}" },
    ],
    [
      "createBackup",
      (g) => g.createBackup("2024-05-01", 5, false),
      "create_backup",
      { dayKey: "2024-05-01", now: 5, manual: false },
    ],
    ["listBackups", (g) => g.listBackups(), "list_backups", {}],
    ["getBackupDir", (g) => g.getBackupDir(), "get_backup_dir", {}],
    [
      "restoreBackup",
      (g) => g.restoreBackup("quillpad-backup-2024-05-01.sqlite3", "2024-05-02", 5),
      "restore_backup",
      { fileName: "quillpad-backup-2024-05-01.sqlite3", dayKey: "2024-05-02", now: 5 },
    ],
  ])("%s sends exactly its argument object", async (_name, call, command, args) => {
    bridge.on(command as never, () => null);
    await call(gateway);
    expect(bridge.calls).toEqual([{ command, args }]);
  });

  it("sends nothing for deleteWords of an empty list", async () => {
    await expect(gateway.deleteWords([])).resolves.toBeUndefined();
    expect(bridge.calls).toEqual([]);
  });

  it("drops the deleted count and answers the native results unchanged", async () => {
    await gateway.insertWord(word);
    await expect(gateway.deleteWords(["w_1"])).resolves.toBeUndefined();
    await expect(gateway.getDatabasePath()).resolves.toBe(bridge.databasePath);
    await expect(gateway.listWords()).resolves.toEqual([]);
  });

  it.each([
    ["importWords", (g: DesktopGateway) => g.importWords([word], false), "import_words"],
    ["seedImport", (g: DesktopGateway) => g.seedImport([word], 5), "seed_import"],
    ["restoreSeed", (g: DesktopGateway) => g.restoreSeed([word], 5), "restore_seed"],
  ] as const)("%s forces an empty issues list", async (_name, call, command) => {
    bridge.on(command, () => ({ inserted: 1, updated: 0, skipped: 2 }));
    await expect(call(gateway)).resolves.toEqual({
      inserted: 1,
      updated: 0,
      skipped: 2,
      issues: [],
    });
    bridge.on(command, () => ({ inserted: 0, updated: 0, skipped: 0, issues: ["stray"] }));
    await expect(call(gateway)).resolves.toEqual({
      inserted: 0,
      updated: 0,
      skipped: 0,
      issues: [],
    });
  });

  it("rejects with the native text as the error message", async () => {
    bridge.rejectWith("insert_group", "已存在同名分组");
    const failure = gateway.insertGroup(group);
    await expect(failure).rejects.toBeInstanceOf(Error);
    await expect(failure).rejects.toThrow(/^已存在同名分组$/);
  });

  it("turns a rejection without a text into the database failure", async () => {
    bridge.on("list_words", () => {
      throw { code: 7 };
    });
    await expect(gateway.listWords()).rejects.toThrow(/^数据库操作失败$/);
  });
});

describe("toCommandError", () => {
  it("keeps errors, wraps texts and replaces anything else", () => {
    const original = new TypeError("boom");
    expect(toCommandError(original)).toBe(original);
    expect(toCommandError("记录不存在或已被删除")).toEqual(new Error("记录不存在或已被删除"));
    for (const other of [null, undefined, 42, { message: "x" }]) {
      expect(toCommandError(other)).toEqual(new Error("数据库操作失败"));
    }
  });
});
