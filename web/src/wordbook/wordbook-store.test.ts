import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../shared/testing/fakeBridge";
import { gateway } from "../shared/gateway";
import { buildNewWord, type Word, type WordGroup } from "../shared/records";
import { filterWords, isQuotaError, listCategories, wordBookStore } from "./wordbook-store";

vi.mock("../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../shared/gateway")>();
  return { ...actual, gateway: new actual.DesktopGateway() };
});

const start = new Date(2023, 10, 14, 12, 0).getTime();
const initialState = wordBookStore.getState();
const store = () => wordBookStore.getState();

const fruit: WordGroup = {
  id: "g_fruit",
  name: "Fruit",
  enabled: true,
  createdAt: 1,
  updatedAt: 1,
};

function word(id: string, text: string, fields: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: text, meanings: [`${text} 的意思`] }, 100, id), ...fields };
}

let bridge: FakeBridge;

/** Puts words and groups into the back end and loads them, then forgets the calls. */
async function seed(words: Word[], groups: WordGroup[] = []) {
  for (const group of groups) await gateway.insertGroup(group);
  for (const w of words) await gateway.insertWord(w);
  await store().load();
  bridge.calls.length = 0;
}

beforeEach(() => {
  vi.useFakeTimers({ now: start, toFake: ["Date"] });
  bridge = installFakeBridge();
  wordBookStore.setState(initialState, true);
});

afterEach(() => {
  removeFakeBridge();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("load", () => {
  it("takes both lists, and on failure keeps them and records the message", async () => {
    await seed([word("w_1", "apple")], [fruit]);
    expect(store()).toMatchObject({ loading: false, error: null, groups: [fruit] });
    expect(store().words.map((w) => w.id)).toEqual(["w_1"]);

    bridge.rejectWith("list_groups", "no such table: word_groups");
    await expect(store().load()).resolves.toBeUndefined();
    expect(store()).toMatchObject({ loading: false, error: "no such table: word_groups" });
    expect(store().words).toHaveLength(1);
  });
});

describe("word actions", () => {
  it("create files a word only under a known group and appends it after success", async () => {
    await seed([word("w_1", "apple")], [fruit]);
    const loose = await store().create({ word: "pear", meanings: ["梨"], groupId: "g_gone" });
    const filed = await store().create({ word: "plum", meanings: ["李子"], groupId: "g_fruit" });
    expect([loose.groupId, filed.groupId]).toEqual([null, "g_fruit"]);
    expect(loose).toMatchObject({ createdAt: start, nextReviewAt: start });
    expect(bridge.callsOf("insert_word")).toEqual([{ word: loose }, { word: filed }]);
    expect(store().words.map((w) => w.word)).toEqual(["apple", "pear", "plum"]);
  });

  it("a refused create throws the back end's text and leaves the list", async () => {
    await seed([word("w_1", "apple")]);
    await expect(store().create({ word: "Apple", meanings: ["苹果"] })).rejects.toThrow(
      /^词库中已存在同名单词$/,
    );
    expect(store().words).toHaveLength(1);
  });

  it("update keeps the group without the key, clears it with an empty id, and refuses an unknown word", async () => {
    await seed([word("w_1", "apple", { groupId: "g_fruit", weight: 6 })], [fruit]);
    const kept = await store().update("w_1", { word: "apple", meanings: ["苹果"] });
    expect(kept).toMatchObject({
      groupId: "g_fruit",
      weight: 6,
      meanings: ["苹果"],
      updatedAt: start,
    });
    const cleared = await store().update("w_1", { word: "apple", meanings: ["苹果"], groupId: "" });
    expect(cleared.groupId).toBeNull();
    expect(store().words[0]).toEqual(cleared);

    bridge.calls.length = 0;
    await expect(store().update("w_9", { word: "x", meanings: ["x"] })).rejects.toThrow(
      /^单词不存在或已被删除$/,
    );
    // Nothing to change: nothing is sent, and the answer is the copy.
    expect(await store().update("w_1", {})).toBe(store().words[0]);
    expect(bridge.calls).toEqual([]);
  });

  it("remove drops the word only after the back end deleted it", async () => {
    await seed([word("w_1", "apple"), word("w_2", "pear")]);
    bridge.rejectWith("delete_word", "database is locked");
    await expect(store().remove("w_1")).rejects.toThrow("database is locked");
    expect(store().words).toHaveLength(2);
    bridge.on("delete_word", () => null);
    await store().remove("w_1");
    expect(store().words.map((w) => w.id)).toEqual(["w_2"]);
  });
});

describe("switches, selection, groups and marks send only real changes", () => {
  const three = () => [
    word("w_1", "apple", { enabled: false, studyEnabled: false }),
    word("w_2", "pear"),
    word("w_3", "plum", { dictationEnabled: false }),
  ];

  it("setWordsEnabled sends only the differing ids, in the book's order, then sets every listed word", async () => {
    await seed(three());
    await store().setWordsEnabled(["w_3", "w_1", "w_2"], false);
    expect(bridge.callsOf("set_words_enabled")).toEqual([{ ids: ["w_2", "w_3"], enabled: false }]);
    expect(store().words.map((w) => w.enabled)).toEqual([false, false, false]);
    expect(store().words[1]!.updatedAt).toBe(100);

    await store().setWordsEnabled(["w_1", "w_2"], false);
    await store().setWordsDictationEnabled(["w_3"], false);
    await store().setWordsStudyEnabled(["w_2", "w_3"], true);
    expect(bridge.calls).toHaveLength(1);
  });

  it("the dictation and study switches go to their own commands", async () => {
    await seed(three());
    await store().setWordsDictationEnabled(["w_1", "w_3"], true);
    await store().setWordsStudyEnabled(["w_1", "w_2"], false);
    expect(bridge.calls).toEqual([
      { command: "set_words_dictation_enabled", args: { ids: ["w_3"], enabled: true } },
      { command: "set_words_study_enabled", args: { ids: ["w_2"], enabled: false } },
    ]);
    expect(store().words.map((w) => [w.dictationEnabled, w.studyEnabled])).toEqual([
      [true, false],
      [true, false],
      [true, true],
    ]);
  });

  it("applyStudySelection sends only words whose switch changes, enabling before disabling", async () => {
    await seed(three());
    await store().applyStudySelection(["w_2"], ["w_1"]);
    expect(bridge.calls).toEqual([]);
    await store().applyStudySelection(["w_1", "w_2"], ["w_3", "w_1"]);
    expect(bridge.callsOf("set_study_selection")).toEqual([
      { enableIds: ["w_1"], disableIds: ["w_3"] },
    ]);
    expect(store().words.map((w) => w.studyEnabled)).toEqual([true, true, false]);
  });

  it("setWordsGroup moves only words outside the target, and an unknown group means none", async () => {
    await seed([word("w_1", "apple", { groupId: "g_fruit" }), word("w_2", "pear")], [fruit]);
    await store().setWordsGroup(["w_1", "w_2"], "g_fruit");
    expect(bridge.callsOf("set_words_group")).toEqual([
      { ids: ["w_2"], groupId: "g_fruit", now: start },
    ]);
    expect(store().words.map((w) => [w.groupId, w.updatedAt])).toEqual([
      ["g_fruit", 100],
      ["g_fruit", start],
    ]);
    await store().setWordsGroup(["w_1"], "g_gone");
    expect(bridge.callsOf("set_words_group")[1]).toEqual({
      ids: ["w_1"],
      groupId: null,
      now: start,
    });
  });

  it("setWordMark sends nothing for the present mark or an unknown word", async () => {
    await seed([word("w_1", "apple", { mark: "later" })]);
    await store().setWordMark("w_1", "later");
    await store().setWordMark("w_9", "starred");
    expect(bridge.calls).toEqual([]);
    await store().setWordMark("w_1", "mastered");
    expect(store().words[0]).toMatchObject({ mark: "mastered", updatedAt: start });
  });

  it("group actions: create, rename and pause after success; deleting frees the words unchanged", async () => {
    await seed([word("w_1", "apple", { groupId: "g_fruit" })], [fruit]);
    await expect(store().createGroup("  ")).rejects.toThrow(/^分组名称不能为空$/);
    await expect(store().createGroup("fruit")).rejects.toThrow(/^已存在同名分组$/);
    await expect(store().renameGroup("g_gone", "x")).rejects.toThrow(/^分组不存在或已被删除$/);
    await expect(store().setGroupEnabled("g_gone", false)).resolves.toBeUndefined();
    expect(bridge.callsOf("update_group")).toEqual([]);
    expect(store().groups).toEqual([fruit]);

    const made = await store().createGroup(" 蔬菜 ");
    expect(made).toMatchObject({ name: "蔬菜", enabled: true, createdAt: start });
    expect(made.id).toMatch(/^g_/);
    await store().renameGroup("g_fruit", " 水果 ");
    await store().setGroupEnabled("g_fruit", false);
    expect(store().groups).toEqual([
      { ...fruit, name: "水果", enabled: false, updatedAt: start },
      made,
    ]);

    await store().deleteGroup("g_fruit");
    expect(store().groups).toEqual([made]);
    expect(store().words[0]).toMatchObject({ groupId: null, updatedAt: 100 });
  });
});

describe("edits made from an older copy", () => {
  it("update writes only its own fields over the stored word, changed elsewhere since the copy", async () => {
    await seed([word("w_1", "apple", { meanings: ["苹果"] })], [fruit]);
    // Elsewhere, after this copy was read: a group move, a meanings edit and an answer.
    await gateway.setWordsGroup(["w_1"], "g_fruit", start + 1);
    await gateway.editWord("w_1", { meanings: ["苹果", "苹果树"] }, start + 2);
    const answered = { ...(await gateway.listWords())[0]!, attemptCount: 1, wrongCount: 1 };
    await gateway.submitReview(answered, {
      id: "log_1",
      wordId: "w_1",
      result: "wrong",
      hintUsed: false,
      answerText: "aple",
      expectedAnswer: "apple",
      weightBefore: 3,
      weightAfter: 6.6,
      intervalBefore: 0,
      intervalAfter: 0,
      reviewedAt: start + 3,
    });
    bridge.calls.length = 0;

    const saved = await store().update("w_1", { notes: "n. 苹果" });
    const [stored] = await gateway.listWords();
    expect(stored).toMatchObject({
      groupId: "g_fruit",
      meanings: ["苹果", "苹果树"],
      notes: "n. 苹果",
      attemptCount: 1,
      wrongCount: 1,
      updatedAt: start,
    });
    expect([saved, store().words[0]]).toEqual([stored, stored]);
    // The desktop program writes the record it is sent: that record is the stored one.
    expect(bridge.callsOf("update_word")).toEqual([{ word: stored }]);
  });

  // what refers to the group that another writer deleted after this copy was read
  it.each<[string, () => Promise<unknown>]>([
    ["a new word", () => store().create({ word: "pear", meanings: ["梨"], groupId: "g_fruit" })],
    ["an edit", () => store().update("w_1", { groupId: "g_fruit" })],
    ["a move", () => store().setWordsGroup(["w_1"], "g_fruit")],
  ])("%s into a deleted group is refused and leaves the copy", async (_case, act) => {
    await seed([word("w_1", "apple")], [fruit]);
    await gateway.deleteGroup("g_fruit");
    const copy = store().words;
    await expect(act()).rejects.toThrow(/^FOREIGN KEY constraint failed$/);
    expect(store().words).toBe(copy);
    expect((await gateway.listWords()).map((w) => [w.word, w.groupId])).toEqual([["apple", null]]);
  });

  // this copy's action, the other writer's change to the same group since the copy was read
  it.each<[string, () => Promise<unknown>, () => Promise<unknown>]>([
    [
      "a rename here keeps a pause made elsewhere",
      () => store().renameGroup("g_fruit", "水果"),
      () => gateway.editGroup("g_fruit", { enabled: false }, start - 1),
    ],
    [
      "a pause here keeps a rename made elsewhere",
      () => store().setGroupEnabled("g_fruit", false),
      () => gateway.editGroup("g_fruit", { name: "水果" }, start - 1),
    ],
  ])("%s", async (_case, here, elsewhere) => {
    await seed([], [fruit]);
    await elsewhere();
    await here();
    const both = { ...fruit, name: "水果", enabled: false, updatedAt: start };
    expect(await gateway.listGroups()).toEqual([both]);
    expect(store().groups).toEqual([both]);
  });
});

describe("file import", () => {
  const file = (records: unknown) => new Blob([JSON.stringify(records)]);

  it("imports into a new group and reloads the book", async () => {
    await seed([word("w_1", "apple")]);
    const result = await store().importFile(
      file([
        { word: "pear", meanings: ["梨"] },
        { word: "apple", meanings: ["苹果"] },
      ]),
      { groupName: " 新词 " },
    );
    expect(result).toMatchObject({ inserted: 1, updated: 0, skipped: 1, issues: [] });
    expect(result.group).toMatchObject({ name: "新词" });
    expect(store().words.map((w) => [w.word, w.groupId])).toEqual([
      ["apple", null],
      ["pear", result.group!.id],
    ]);
  });

  it("takes the new group back when no word was new", async () => {
    await seed([word("w_1", "apple")]);
    const result = await store().importFile(file([{ word: "Apple", meanings: ["苹果"] }]), {
      groupName: "新词",
    });
    expect(result).toMatchObject({ inserted: 0, skipped: 1, group: null });
    expect(store().groups).toEqual([]);
  });

  it("takes the new group back when the import fails, and passes the failure on", async () => {
    await seed([]);
    bridge.rejectWith("import_words", "UNIQUE constraint failed: words.id");
    await expect(
      store().importFile(file([{ word: "pear", meanings: ["梨"] }]), { groupName: "新词" }),
    ).rejects.toThrow("UNIQUE constraint failed: words.id");
    expect(bridge.callsOf("delete_group")).toHaveLength(1);
    expect(await gateway.listGroups()).toEqual([]);
  });

  it("creates and sends nothing for a file without valid words", async () => {
    await seed([]);
    const result = await store().importFile(file({ words: "none" }), { groupName: "新词" });
    expect(result).toEqual({
      inserted: 0,
      updated: 0,
      skipped: 0,
      group: null,
      issues: [{ index: -1, word: "", message: "文件必须是单词数组，或包含 words 数组的对象" }],
    });
    expect(bridge.calls).toEqual([]);
  });
});

describe("export and seed restore", () => {
  it("exports the back end's full list even when the store never loaded it", async () => {
    await gateway.insertWord(word("w_1", "apple"));
    const path = await store().exportFile();
    expect(path).toBe(`${bridge.homeDir}/quillpad-2023-11-14.json`);
    const [saved] = bridge.callsOf("export_json_file");
    expect(
      (JSON.parse(saved!.content as string) as { words: Word[] }).words.map((w) => w.id),
    ).toEqual(["w_1"]);
    expect(store().words).toEqual([]);
  });

  it("restoreSeed sends the loaded words, reloads, and puts the loader's issues first", async () => {
    await seed([word("w_1", "apple")]);
    vi.stubGlobal(
      "fetch",
      vi.fn(async () =>
        Response.json([
          { word: "apple", meanings: ["苹果"] },
          { word: "", meanings: ["空"] },
          { word: "pear", meanings: ["梨"] },
        ]),
      ),
    );
    const result = await store().restoreSeed();
    expect(result).toEqual({
      inserted: 1,
      updated: 0,
      skipped: 1,
      issues: [{ index: 1, word: "", message: "英文单词不能为空" }],
    });
    expect(bridge.callsOf("restore_seed")[0]).toMatchObject({ now: start });
    expect(store().words.map((w) => w.word)).toEqual(["apple", "pear"]);
  });
});

describe("filterWords and listCategories", () => {
  const words = [
    word("w_1", "Reflex", { category: "名词", tags: ["biology"], difficulty: 3, mark: "starred" }),
    word("w_2", "look up", { category: "短语", acceptedAnswers: ["lookup"] }),
    word("w_3", "quick", { category: "形容词", meanings: ["快的"] }),
    word("w_4", "blank", { category: "" }),
  ];
  const ids = (found: Word[]) => found.map((w) => w.id);

  it.each([
    ["search trimmed and lower-cased", ["  FLE ", "", null, ""], ["w_1"]],
    ["search in meanings, category and tags", ["快", "", null, ""], ["w_3"]],
    ["search in tags", ["BIO", "", null, ""], ["w_1"]],
    ["search in the category", ["短语", "", null, ""], ["w_2"]],
    ["accepted answers are not searched", ["lookup", "", null, ""], []],
    ["category", ["", "名词", null, ""], ["w_1"]],
    ["difficulty", ["", "", 2, ""], ["w_2", "w_3", "w_4"]],
    ["mark", ["", "", null, "starred"], ["w_1"]],
    ["no filter", ["   ", "", null, ""], ["w_1", "w_2", "w_3", "w_4"]],
  ] as const)("%s", (_name, [search, category, difficulty, mark], expected) => {
    expect(ids(filterWords(words, search, category, difficulty, mark))).toEqual(expected);
  });

  it("lists each non-empty category once, in Chinese order", () => {
    expect(listCategories([...words, word("w_5", "noun", { category: "名词" })])).toEqual([
      "短语",
      "名词",
      "形容词",
    ]);
  });

  it("isQuotaError knows the browsers' two quota names only", () => {
    expect(isQuotaError(new DOMException("full", "QuotaExceededError"))).toBe(true);
    expect(isQuotaError({ name: "NS_ERROR_DOM_QUOTA_REACHED" })).toBe(true);
    expect(isQuotaError(new Error("QuotaExceededError"))).toBe(false);
  });
});
