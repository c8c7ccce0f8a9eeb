import { gateway } from "../shared/gateway";
import { buildNewWord, type Word } from "../shared/records";
import { wordBookStore } from "../wordbook/wordbook-store";
import { settingsStore } from "../settings/settings-store";
import { answerStep } from "../practice/session-store";
import { executeTool, validateSettingsPatch } from "./executor";
import { buildImpactPreview, describeToolCall, needsConfirmation } from "./tool-chips";

const initialBook = wordBookStore.getState();

function word(id: string, text: string, fields: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: text, meanings: [`${text} 的意思`] }, 100, id), ...fields };
}

async function seed(words: Word[]) {
  await gateway.importWords(words, true);
  await wordBookStore.getState().load();
}

async function run(name: string, args: unknown) {
  const text = typeof args === "string" ? args : JSON.stringify(args);
  const result = await executeTool({ id: "c1", name, arguments: text });
  return { ok: result.ok, body: JSON.parse(result.content) as Record<string, unknown> };
}

beforeEach(() => {
  localStorage.clear();
  wordBookStore.setState(initialBook, true);
  window.location.hash = "";
});

describe("arguments", () => {
  it.each([
    ["[]", "工具参数必须是对象"],
    ["null", "工具参数必须是对象"],
    ["{oops", "工具参数不是合法的 JSON"],
  ])("%s fails with %s", async (text, error) => {
    expect(await run("list_words", text)).toEqual({ ok: false, body: { ok: false, error } });
  });

  it("names an unknown tool and takes an empty text as {}", async () => {
    expect((await run("fly", "{}")).body.error).toBe("未知工具：fly");
    expect((await run("list_words", "  ")).body.error).toBe(
      "需要提供筛选条件，或明确传 all=true 表示全部单词",
    );
  });
});

describe("list_words", () => {
  beforeEach(() =>
    seed(
      Array.from({ length: 120 }, (_, i) =>
        word(`w_${i}`, `word${i}`, { category: i < 3 ? "A" : "B" }),
      ),
    ),
  );

  it.each([
    [{ all: true, limit: 500 }, 120, 100],
    [{ all: true, limit: 0 }, 120, 1],
    [{ all: true }, 120, 20],
    [{ category: " A ", limit: 2.5 }, 3, 3],
  ])("%j matches %i and returns %i", async (args, matched, returned) => {
    const { body } = await run("list_words", args);
    expect(body).toMatchObject({ ok: true, matched, returned });
    expect((body.words as unknown[]).length).toBe(returned);
  });

  it("summarises words with their group name", async () => {
    const group = await wordBookStore.getState().createGroup("Fruit");
    await wordBookStore.getState().setWordsGroup(["w_0"], group.id);
    const { body } = await run("list_words", { ids: ["w_0"], group: "fruit" });
    expect(body.words).toEqual([
      {
        id: "w_0",
        word: "word0",
        meanings: ["word0 的意思"],
        category: "A",
        difficulty: 2,
        mark: "none",
        group: "Fruit",
        enabled: true,
        dictationEnabled: true,
        studyEnabled: true,
      },
    ]);
    expect((await run("list_words", { group: "Fru" })).body.error).toBe("找不到分组「Fru」");
  });
});

describe("set_word_mark", () => {
  // One change per word through the browser store, which rewrites its whole entry each time.
  it(
    "changes at most 200 words and counts only the changed ones",
    { timeout: 30_000 },
    async () => {
      await seed(
        Array.from({ length: 250 }, (_, i) =>
          word(`w_${String(i).padStart(3, "0")}`, `w${i}`, { mark: i < 10 ? "starred" : "none" }),
        ),
      );
      expect((await run("set_word_mark", { mark: "starred" })).body.error).toBe(
        "需要提供筛选条件，或明确传 all=true 表示全部单词",
      );
      const { body } = await run("set_word_mark", { all: true, mark: "starred" });
      expect(body).toEqual({ ok: true, updated: 190, matched: 250, truncated: true });
      const stored = await gateway.listWords();
      expect(stored.filter((w) => w.mark === "starred")).toHaveLength(200);
    },
  );
});

describe("update_settings", () => {
  it.each([
    [{ dailyGoal: "30" }, { dailyGoal: 30 }],
    [{ settings: { dailyGoal: 29.5, speechAccent: "gb" } }, { dailyGoal: 30, speechAccent: "gb" }],
    [{ defaultStudyCategory: "  核心  " }, { defaultStudyCategory: "核心" }],
  ])("applies %j", async (args, applied) => {
    const { body } = await run("update_settings", args);
    expect(body).toEqual({ ok: true, applied });
    expect(settingsStore.getState().settings).toMatchObject(applied);
  });

  it.each([
    [{ dailyGoal: 0.4 }, "设置 dailyGoal 超出范围（1–500）"],
    [{ speechRate: 2 }, "设置 speechRate 超出范围（0.5–1.5）"],
    [{ soundVolume: "loud" }, "设置 soundVolume 需要数字"],
    [{ hintEnabled: "yes" }, "设置 hintEnabled 需要布尔值"],
    [
      { ambientSound: "sea" },
      "设置 ambientSound 的值无效，可选：off、rain、coffee-shop、fireplace、birds、summer-night、wind",
    ],
    [{ theme: "paper" }, "未知的设置项：theme"],
    [{ settings: [] }, "settings 必须是一个对象"],
    [{}, "没有需要修改的设置项"],
  ])("refuses %j", async (args, error) => {
    const before = settingsStore.getState().settings;
    expect((await run("update_settings", args)).body).toEqual({ ok: false, error });
    expect(settingsStore.getState().settings).toEqual(before);
  });

  it("checks every key before applying any", () => {
    expect(() => validateSettingsPatch({ dailyGoal: 40, bogus: 1 })).toThrow("未知的设置项：bogus");
  });
});

describe("word and group tools", () => {
  beforeEach(() => seed([word("w_a/b", "apple"), word("w_2", "banana"), word("w_3", "cherry")]));

  it("deletes only the matches when all is joined by a search", async () => {
    const { body } = await run("delete_words", { all: true, search: "an" });
    expect(body).toEqual({ ok: true, deleted: 1, words: ["banana"], truncated: false });
    expect((await gateway.listWords()).map((w) => w.word).sort()).toEqual(["apple", "cherry"]);
  });

  it("moves words into a group it creates, unless told not to", async () => {
    expect(
      (await run("move_words_to_group", { ids: ["w_2"], group: "新组", createIfMissing: false }))
        .body.error,
    ).toBe("找不到分组「新组」");
    const { body } = await run("move_words_to_group", { ids: ["w_2", "w_3"], group: "新组" });
    expect(body).toMatchObject({ ok: true, moved: 2, group: "新组", created: true });
    expect((await gateway.listWords()).filter((w) => w.groupId === body.groupId)).toHaveLength(2);
    const out = await run("update_word", { word: "banana", group: null });
    expect(out.body).toMatchObject({ ok: true, word: { word: "banana", group: null } });
  });

  it("creates a word with its switches and mark, and opens cards by encoded id", async () => {
    const { body } = await run("create_word", {
      word: "durian",
      meanings: ["榴莲"],
      enabled: false,
      mark: "later",
      group: "水果",
    });
    expect(body).toMatchObject({
      ok: true,
      word: { word: "durian", mark: "later", enabled: false, group: "水果" },
      flags: ["练习池关"],
    });
    expect((await run("create_word", { word: " ", meanings: [] })).ok).toBe(false);
    const card = await run("open_word_card", { id: "w_a/b" });
    expect(card.body).toEqual({ ok: true, word: "apple", id: "w_a/b", route: "#/card/w_a/b" });
    expect(window.location.hash).toBe("#/card/w_a%2Fb");
  });
});

describe("edits over a word book copy older than the store", () => {
  beforeEach(() => seed([word("w_1", "apple")]));

  const storedWord = async (id: string) => (await gateway.listWords()).find((w) => w.id === id)!;

  it("update_word writes only the fields it names, keeping what was stored since", async () => {
    const group = await wordBookStore.getState().createGroup("水果");
    // Since the copy was read: the learner answers the word wrong, and it gets a group and a
    // meaning more.
    const card = await storedWord("w_1");
    await gateway.recordReview(card, answerStep(card, "aple", false, "practice", Date.now()).step);
    await gateway.setWordsGroup(["w_1"], group.id, Date.now());
    await gateway.editWord("w_1", { meanings: ["苹果", "苹果树"] }, Date.now());
    const before = await storedWord("w_1");

    const { body } = await run("update_word", {
      word: "apple",
      exampleSentence: "An apple a day.",
    });
    expect(body).toMatchObject({ ok: true, word: { word: "apple", group: "水果" } });
    const after = await storedWord("w_1");
    expect(after).toEqual({
      ...before,
      exampleSentence: "An apple a day.",
      updatedAt: after.updatedAt,
    });
    expect(after).toMatchObject({ attemptCount: 1, wrongCount: 1 });
    expect(wordBookStore.getState().words.find((w) => w.id === "w_1")).toEqual(after);
  });

  it("update_word renames only through newWord, and refuses a call that names nothing to change", async () => {
    expect((await run("update_word", { word: "Apple" })).body.error).toBe("没有需要修改的字段");
    await run("update_word", { word: "APPLE", notes: "n." });
    expect(await storedWord("w_1")).toMatchObject({ word: "apple", notes: "n." });
    await run("update_word", { id: "w_1", newWord: " Apples " });
    expect((await storedWord("w_1")).word).toBe("Apples");
  });

  // the tool call, and the other change made to the same group since the copy was read
  it.each<[string, object, (id: string) => Promise<unknown>]>([
    [
      "rename_group",
      { group: "水果", name: "果子" },
      (id) => gateway.editGroup(id, { enabled: false }, Date.now()),
    ],
    [
      "set_group_enabled",
      { group: "水果", enabled: false },
      (id) => gateway.editGroup(id, { name: "果子" }, Date.now()),
    ],
  ])("%s keeps the other change to the group", async (name, args, elsewhere) => {
    const group = await wordBookStore.getState().createGroup("水果");
    await elsewhere(group.id);
    expect((await run(name, args)).ok).toBe(true);
    expect(await gateway.listGroups()).toEqual([
      expect.objectContaining({ id: group.id, name: "果子", enabled: false }),
    ]);
  });
});

describe("confirmation and chips", () => {
  beforeEach(() => seed(Array.from({ length: 9 }, (_, i) => word(`w_${i}`, `word${i}`))));

  const call = (name: string, args: object) => ({ id: "c", name, arguments: JSON.stringify(args) });

  it("previews a deletion with its first eight spellings", () => {
    expect(buildImpactPreview(call("delete_words", { all: true }))).toEqual({
      preview: {
        label: "删除单词",
        detail: "全部单词",
        impact:
          "将永久删除 9 个单词：word0、word1、word2、word3、word4、word5、word6、word7…（含复习记录，不可撤销）",
      },
    });
    expect(buildImpactPreview(call("delete_words", {}))).toEqual({
      error: "需要提供筛选条件，或明确传 all=true 表示全部单词",
    });
    expect(buildImpactPreview(call("delete_words", { search: "zzz" }))).toEqual({
      error: "没有匹配的单词，未执行删除",
    });
  });

  it("asks only for the destructive calls", () => {
    expect(needsConfirmation(call("manage_backups", { action: "list" }))).toBe(false);
    expect(needsConfirmation(call("manage_backups", { action: "restore" }))).toBe(true);
    expect(buildImpactPreview(call("manage_backups", { action: "restore" }))).toEqual({
      error: "恢复备份需要提供 fileName，可先查看备份列表",
    });
    expect(needsConfirmation(call("reset_progress", {}))).toBe(true);
  });

  it.each([
    ["set_group_enabled", { group: "g", enabled: false }, "停用分组", "g"],
    ["set_group_enabled", { group: "g", enabled: "no" }, "启用分组", "g"],
    ["update_settings", { settings: { dailyGoal: 3 } }, "调整设置", "应用设置"],
    [
      "set_word_flags",
      { all: true, flags: { enabled: true, studyEnabled: false } },
      "调整单词开关",
      "全部单词 · 练习池开，学习池关",
    ],
    ["move_words_to_group", { search: "a", group: "易错词" }, "移动单词", "搜索「a」 → 「易错词」"],
    ["teleport", {}, "执行操作", "teleport"],
  ])("labels %s %j", (name, args, label, detail) => {
    expect(describeToolCall(call(name, args))).toEqual({ label, detail });
  });
});
