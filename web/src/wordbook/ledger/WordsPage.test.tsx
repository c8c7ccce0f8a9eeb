import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { uiStore } from "../../shared/ui-store";
import { buildNewWord, type Word, type WordGroup } from "../../shared/records";
import { wordBookStore } from "../wordbook-store";
import { FakeBridge, installFakeBridge } from "../../shared/testing/fakeBridge";
import { WordsPage } from "./WordsPage";
import { renderAt, settle } from "../../shared/testing/render";

await vi.hoisted(async () => {
  const { installFakeBridge: install } = await import("../../shared/testing/fakeBridge");
  install();
});

const T = Date.UTC(2024, 4, 1, 8);

function word(id: string, changes: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: id, meanings: [`${id}义`] }, T - 1000, `w_${id}`), ...changes };
}
function group(id: string, name: string, enabled = true): WordGroup {
  return { id, name, enabled, createdAt: T, updatedAt: T };
}

let bridge: FakeBridge;

async function openPage(words: Word[] = [], groups: WordGroup[] = []) {
  for (const g of groups) await bridge.store.insertGroup(g);
  for (const w of words) await bridge.store.insertWord(w);
  renderAt(<WordsPage />, "/words");
  await settle();
}

async function click(element: Element) {
  fireEvent.click(element);
  await settle();
}
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const dialog = () => screen.getByRole("dialog");
const toasts = () => uiStore.getState().toasts.map(({ tone, message }) => ({ tone, message }));
const stored = async (id: string) => (await bridge.store.listWords()).find((w) => w.id === id);

async function chooseFile(name: string, text: string) {
  await click(button("导入导出"));
  const input = screen.getByLabelText("选择要导入的 JSON 文件");
  fireEvent.change(input, { target: { files: [new File([text], name)] } });
  await settle();
}

beforeEach(() => {
  bridge = installFakeBridge(new FakeBridge());
  uiStore.setState({ toasts: [] });
  wordBookStore.setState({
    words: [],
    groups: [],
    search: "",
    category: "",
    difficulty: null,
    mark: "",
    pool: "practice",
  });
});

afterEach(() => cleanup());

describe("the word form", () => {
  it("shows both messages and the summary line, then adds the word with split meanings and tags", async () => {
    await openPage([word("apple")]);
    await click(button("新增单词"));
    await click(within(dialog()).getByRole("button", { name: "加入词库" }));

    expect(within(dialog()).getByText("请输入英文单词")).toBeInTheDocument();
    expect(within(dialog()).getAllByText("至少填写一个中文释义")).toHaveLength(1);
    expect(within(dialog()).getByRole("alert")).toHaveTextContent(
      "英文单词：请输入英文单词；中文释义：至少填写一个中文释义",
    );
    expect(bridge.callsOf("insert_word")).toEqual([]);

    const field = (placeholder: string | RegExp) =>
      within(dialog()).getByPlaceholderText(placeholder);
    fireEvent.change(field("例如：reflection"), { target: { value: "reflection" } });
    // Editing a field clears its own message only.
    expect(within(dialog()).queryByText("请输入英文单词")).toBeNull();
    expect(within(dialog()).getByRole("alert")).toHaveTextContent("中文释义：至少填写一个中文释义");
    fireEvent.change(field(/^每行一个释义/), { target: { value: "反射；倒影\n深思" } });
    fireEvent.change(field("考研, 阅读"), { target: { value: "考研，名词、阅读" } });
    await click(within(dialog()).getByRole("button", { name: "加入词库" }));

    expect(screen.queryByRole("dialog")).toBeNull();
    const [sent] = bridge.callsOf("insert_word");
    expect(sent?.word).toMatchObject({
      word: "reflection",
      meanings: ["反射", "倒影", "深思"],
      tags: ["考研", "名词", "阅读"],
      category: "核心词汇",
      difficulty: 2,
      groupId: null,
    });
    expect(toasts()).toEqual([{ tone: "success", message: "词条已加入词库" }]);
    expect(screen.getByText("reflection")).toBeInTheDocument();
  });

  it("keeps the form open with the back end's message when saving fails", async () => {
    await openPage([word("apple")]);
    await click(button("编辑 apple"));
    fireEvent.change(within(dialog()).getByPlaceholderText("例如：reflection"), {
      target: { value: "pear" },
    });
    bridge.rejectWith("update_word", "词库中已存在同名单词");
    await click(within(dialog()).getByRole("button", { name: "保存修改" }));
    expect(within(dialog()).getByRole("alert")).toHaveTextContent("词库中已存在同名单词");
    expect(within(dialog()).getByRole("button", { name: "保存修改" })).toBeEnabled();
  });
  it("saves only what was changed in the dialog over a word changed elsewhere while it was open", async () => {
    await openPage([word("apple")], [group("g_a", "阅读")]);
    await click(button("编辑 apple"));
    // Another tab files the word into a group and edits its meanings.
    await bridge.store.setWordsGroup(["w_apple"], "g_a", T);
    await bridge.store.editWord("w_apple", { meanings: ["苹果", "苹果树"] }, T);
    fireEvent.change(within(dialog()).getByPlaceholderText(/^例如：reflect v\./), {
      target: { value: "apples n." },
    });
    await click(within(dialog()).getByRole("button", { name: "保存修改" }));

    expect(screen.queryByRole("dialog")).toBeNull();
    expect(await stored("w_apple")).toMatchObject({
      groupId: "g_a",
      meanings: ["苹果", "苹果树"],
      notes: "apples n.",
    });
    expect(toasts()).toEqual([{ tone: "success", message: "词条已更新" }]);
  });

  it("writes nothing when the dialog is saved unchanged", async () => {
    await openPage([word("apple")]);
    await click(button("编辑 apple"));
    bridge.calls.length = 0;
    await click(within(dialog()).getByRole("button", { name: "保存修改" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.calls).toEqual([]);
    expect(toasts()).toEqual([{ tone: "success", message: "词条已更新" }]);
  });
});

describe("groups", () => {
  it("moves a word of another group in with the manager and reports it as an addition", async () => {
    await openPage(
      [word("apple", { groupId: "g_b" }), word("pear", { groupId: "g_a" })],
      [group("g_a", "阅读"), group("g_b", "写作")],
    );
    await click(button("管理分组 阅读 的单词"));
    expect(within(dialog()).getByText("已选 1 个 · 暂无改动")).toBeInTheDocument();
    await click(within(dialog()).getByRole("checkbox", { name: "分组词条 apple" }));
    expect(within(dialog()).getByText("已选 2 个 · 将加入 1 个，移出 0 个")).toBeInTheDocument();
    await click(within(dialog()).getByRole("button", { name: "保存分组" }));

    expect(screen.queryByRole("dialog")).toBeNull();
    expect(toasts()).toEqual([{ tone: "success", message: "「阅读」已更新：加入 1 个" }]);
    expect(bridge.callsOf("set_words_group").map((c) => [c.ids, c.groupId])).toEqual([
      [["w_apple"], "g_a"],
    ]);
    expect((await stored("w_apple"))?.groupId).toBe("g_a");
  });

  it("keeps the rename dialog open when the name exists in another letter case", async () => {
    await openPage([word("apple")], [group("g_a", "Reading"), group("g_b", "写作")]);
    await click(button("重命名分组 写作"));
    fireEvent.change(within(dialog()).getByPlaceholderText("例如：阅读高频词"), {
      target: { value: "reading" },
    });
    await click(within(dialog()).getByRole("button", { name: "保存名称" }));
    expect(within(dialog()).getByRole("alert")).toHaveTextContent("已存在同名分组");
    expect((await bridge.store.listGroups()).map((g) => g.name)).toEqual(["Reading", "写作"]);
  });

  it("takes a paused group's words out of the practice list, with its own empty case", async () => {
    await openPage([word("apple", { groupId: "g_a" }), word("pear")], [group("g_a", "阅读")]);
    await click(screen.getByRole("checkbox", { name: "启用分组 阅读" }));
    expect((await bridge.store.listGroups())[0]?.enabled).toBe(false);
    expect(screen.queryByText("apple")).toBeNull();
    expect(screen.getByText(/当前练习池实际出题 1 个/)).toBeInTheDocument();

    fireEvent.change(screen.getByLabelText("搜索词库"), { target: { value: "APP" } });
    await settle();
    expect(screen.getByText("勾选的词被分组暂停")).toBeInTheDocument();
    await click(button("显示全部词条"));
    expect(screen.getByText("apple").closest("tr")).toHaveClass("is-paused");
  });
});

describe("the table's switches", () => {
  it("switches every shown word off from the head box, sending only the words that change", async () => {
    await openPage([word("apple"), word("pear"), word("plum", { enabled: false })]);
    await click(button(/^只看勾选/));
    const head = screen.getByRole("checkbox", { name: "全选当前显示的练习词条" });
    expect((head as HTMLInputElement).indeterminate).toBe(true);
    await click(head);
    await click(head);
    expect(bridge.callsOf("set_words_enabled")).toEqual([
      { ids: ["w_plum"], enabled: true },
      { ids: ["w_apple", "w_pear", "w_plum"], enabled: false },
    ]);
  });

  it("changes only the dictation switch in the dictation pool", async () => {
    await openPage([word("apple")]);
    await click(button(/^听写池/));
    await click(screen.getByRole("checkbox", { name: "启用 apple（听写）" }));
    expect(await stored("w_apple")).toMatchObject({ enabled: true, dictationEnabled: false });
    expect(bridge.callsOf("set_words_enabled")).toEqual([]);
  });
});

describe("importing a file", () => {
  it("shows a file that is not JSON inside the options dialog, which stays open", async () => {
    await openPage([word("apple")]);
    await chooseFile("broken.json", "{ not json");
    expect(within(dialog()).getByText("broken.json")).toBeInTheDocument();
    await click(within(dialog()).getByRole("button", { name: "开始导入" }));
    expect(within(dialog()).getByRole("alert")).toHaveTextContent("文件不是合法的 JSON");
    expect(within(dialog()).getByRole("button", { name: "开始导入" })).toBeEnabled();
    expect(bridge.callsOf("import_words")).toEqual([]);
  });

  it("imports into a new group and reports at most 30 issues while counting all", async () => {
    await openPage([word("apple")]);
    const records = [
      { word: "slender", meanings: ["苗条的"] },
      { word: "apple", meanings: "苹果" },
      ...Array.from({ length: 35 }, (_, i) => ({ word: `bad${i}`, meanings: [] })),
    ];
    await chooseFile("WORDS.JSON", JSON.stringify(records));
    await click(within(dialog()).getByRole("checkbox", { name: "创建新分组并放入" }));
    expect(within(dialog()).getByLabelText("导入分组名称")).toHaveValue("WORDS");
    await click(within(dialog()).getByRole("button", { name: "开始导入" }));

    const report = dialog();
    expect(within(report).getByRole("heading", { name: "导入结果" })).toBeInTheDocument();
    const figures = Object.fromEntries(
      [...report.querySelectorAll(".import-report__summary > div")].map((cell) => [
        cell.querySelector("dt")?.textContent,
        cell.querySelector("dd")?.textContent,
      ]),
    );
    expect(figures).toEqual({ 新增: "1", 更新: "0", 跳过: "1", 无效: "35" });
    expect(
      within(report).getByText("已创建分组「WORDS」，本次新增的词条已放入。"),
    ).toBeInTheDocument();
    const issues = report.querySelectorAll(".import-issues > li");
    expect(issues).toHaveLength(30);
    expect(issues[0]).toHaveTextContent("#3bad0至少填写一个中文释义");
    expect(toasts()).toEqual([
      { tone: "info", message: "导入完成：新增 1，跳过 1，无效 35，已创建分组「WORDS」" },
    ]);
    const slender = (await bridge.store.listWords()).find((w) => w.word === "slender");
    const [made] = await bridge.store.listGroups();
    expect(made?.name).toBe("WORDS");
    expect(slender?.groupId).toBe(made?.id);
  });

  it("reports a root of the wrong shape as one whole-file issue", async () => {
    await openPage([word("apple")]);
    await chooseFile("x.json", "42");
    await click(within(dialog()).getByRole("button", { name: "开始导入" }));
    const issue = dialog().querySelector(".import-issues > li");
    expect(issue).toHaveTextContent("#0（无单词）文件必须是单词数组，或包含 words 数组的对象");
  });
});

describe("the empty word book", () => {
  it("offers the seed words and disables the export", async () => {
    await openPage();
    expect(screen.getByText("词库还是空的")).toBeInTheDocument();
    await click(button("导入导出"));
    expect(button("导出 JSON")).toBeDisabled();
  });
});
