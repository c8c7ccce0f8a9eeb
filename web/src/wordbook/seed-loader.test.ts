import seedFile from "../../public/seed_words.json";
import { initialWordState } from "../shared/records";
import { loadSeedWords } from "./seed-loader";
import { parseWordInputs } from "./word-list-schema";

const now = 1_700_000_000_000;

function serve(body: unknown, status = 200) {
  const fetchMock = vi.fn(async () => new Response(JSON.stringify(body), { status }));
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the shipped seed file", () => {
  it("passes the word-input validation with no issue", () => {
    const { records, issues } = parseWordInputs(seedFile);
    expect(issues).toEqual([]);
    expect(records).toHaveLength(78);
  });
});

describe("loadSeedWords", () => {
  it("fetches past every cache and builds fresh, ungrouped words at the given time", async () => {
    const fetchMock = serve(seedFile);
    const { words, issues } = await loadSeedWords(now);
    expect(fetchMock).toHaveBeenCalledWith("/seed_words.json", { cache: "no-store" });
    expect(issues).toEqual([]);
    expect(words).toHaveLength(78);
    expect(new Set(words.map((word) => word.id)).size).toBe(78);
    for (const word of words) {
      expect(word.id).toMatch(/^w_/);
      expect(word).toMatchObject({
        groupId: null,
        enabled: true,
        createdAt: now,
        nextReviewAt: now,
      });
      expect(word.dictationState).toEqual(initialWordState(now));
    }
  });

  it("answers the issues of invalid records beside the valid words", async () => {
    serve([
      { word: "apple", meanings: ["苹果"] },
      { word: "pear", meanings: [] },
    ]);
    const { words, issues } = await loadSeedWords(now);
    expect(words.map((word) => word.word)).toEqual(["apple"]);
    expect(issues).toEqual([{ index: 1, word: "pear", message: "至少填写一个中文释义" }]);
  });

  it.each([
    ["an unsuccessful response", () => serve("missing", 404), "无法读取初始词库（HTTP 404）"],
    [
      "a root that is not a list",
      () => serve({ words: [] }),
      "初始词库没有有效词条：seed_words.json 根节点必须是数组",
    ],
    [
      "no valid record",
      () => serve([{ word: " ", meanings: ["空"] }]),
      "初始词库没有有效词条：英文单词不能为空",
    ],
    ["an empty list", () => serve([]), "初始词库没有有效词条"],
  ])("fails for %s", async (_name, setUp, message) => {
    setUp();
    await expect(loadSeedWords(now)).rejects.toThrow(new RegExp(`^${message}$`));
  });
});
