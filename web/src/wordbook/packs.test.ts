import { buildNewWord } from "../shared/records";
import {
  forgetPrefetchedPacks,
  groupPackWords,
  loadPack,
  loadPackManifest,
  newWordIds,
  prefetchPack,
  type PackManifest,
  type VocabPack,
} from "./packs";

const now = 1_700_000_000_000;

const pack: VocabPack = {
  id: "mini",
  name: "迷你词汇",
  shortName: "MINI",
  description: "测试用的小词包。",
  file: "mini.json",
  count: 3,
  tags: ["mini", "迷你"],
  difficulty: 2,
};

const manifest: PackManifest = {
  version: 1,
  generatedAt: "2025-03-28T00:00:00.000Z",
  source: { name: "ECDICT", url: "https://example.org/ecdict", license: "MIT" },
  packs: [pack],
};

function serve(body: unknown, status = 200) {
  const text = typeof body === "string" ? body : JSON.stringify(body);
  const fetchMock = vi.fn(async () => new Response(text, { status }));
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("loadPackManifest", () => {
  it("fetches past every cache and answers the trimmed manifest", async () => {
    const fetchMock = serve({ ...manifest, packs: [{ ...pack, name: " 迷你词汇 " }] });
    await expect(loadPackManifest()).resolves.toEqual(manifest);
    expect(fetchMock).toHaveBeenCalledWith("/vocab/manifest.json", { cache: "no-store" });
  });

  it("fails with the status of an unsuccessful response", async () => {
    serve("gone", 404);
    await expect(loadPackManifest()).rejects.toThrow(/^无法读取词包清单（HTTP 404）$/);
  });

  it.each([
    ["another version", { ...manifest, version: 2 }],
    ["a blank pack name", { ...manifest, packs: [{ ...pack, name: "  " }] }],
    ["a file name outside the folder", { ...manifest, packs: [{ ...pack, file: "../x.json" }] }],
    ["a file name in capitals", { ...manifest, packs: [{ ...pack, file: "Mini.json" }] }],
    ["a count of zero", { ...manifest, packs: [{ ...pack, count: 0 }] }],
    ["a difficulty of 6", { ...manifest, packs: [{ ...pack, difficulty: 6 }] }],
    ["no pack tags", { ...manifest, packs: [{ ...pack, tags: [] }] }],
    ["no packs", { ...manifest, packs: [] }],
    ["a source address that is no URL", { ...manifest, source: { ...manifest.source, url: "x" } }],
    ["a list root", [manifest]],
    ["a body that is not JSON", "{"],
  ])("refuses %s", async (_name, body) => {
    serve(body);
    await expect(loadPackManifest()).rejects.toThrow(/^词包清单格式无效，请重新构建词包$/);
  });
});

describe("loadPack", () => {
  const records = [
    { word: "apple", meanings: ["苹果"], category: "名词", tags: ["n", "mini"], difficulty: 2 },
    { word: "brave", meanings: ["勇敢的"], phonetic: "breiv", difficulty: 3 },
    { word: "cloud", meanings: [] },
  ];

  it("builds the valid records as new words in the group, with the pack's tags as fallback", async () => {
    const fetchMock = serve(records);
    const { words, issues } = await loadPack(pack, now, "g_1");
    expect(fetchMock).toHaveBeenCalledWith("/vocab/mini.json", { cache: "no-store" });
    expect(issues).toEqual([{ index: 2, word: "cloud", message: "至少填写一个中文释义" }]);
    expect(words.map((word) => [word.word, word.tags, word.difficulty, word.groupId])).toEqual([
      ["apple", ["n", "mini"], 2, "g_1"],
      ["brave", ["mini", "迷你"], 3, "g_1"],
    ]);
    expect(words[1]).toMatchObject({ phonetic: "breiv", createdAt: now, nextReviewAt: now });
    expect(words[0]?.id).toMatch(/^w_/);
  });

  it.each([
    ["fewer records, all valid", records.slice(0, 2), "（2/3）"],
    ["more records", [...records, { word: "dog", meanings: ["狗"] }], "（4/3）"],
    ["a root that is not a list", { words: records }, "（1/3）"],
  ])("fails on %s than the manifest counts", async (_name, body, figures) => {
    serve(body);
    await expect(loadPack(pack, now, null)).rejects.toThrow(
      new RegExp(`^词包「迷你词汇」条数与清单不一致${figures}$`),
    );
  });

  it("fails with the status of an unsuccessful response", async () => {
    serve("missing", 503);
    await expect(loadPack(pack, now, null)).rejects.toThrow(
      /^无法读取词包「迷你词汇」（HTTP 503）$/,
    );
  });

  it("takes a read started ahead once, failed or not, and reads afresh after it", async () => {
    const fetchMock = serve("missing", 503);
    prefetchPack(pack);
    serve(records);
    await expect(loadPack(pack, now, null)).rejects.toThrow(/（HTTP 503）$/);
    expect(fetchMock).toHaveBeenCalledTimes(1);

    const second = serve(records);
    prefetchPack(pack);
    await expect(loadPack(pack, now, null)).resolves.toMatchObject({ words: [{}, {}] });
    await expect(loadPack(pack, now, null)).resolves.toMatchObject({ words: [{}, {}] });
    expect(second).toHaveBeenCalledTimes(2);

    prefetchPack(pack);
    forgetPrefetchedPacks();
    await loadPack(pack, now, null);
    expect(second).toHaveBeenCalledTimes(4);
  });

  it("fetches nothing for a file name that could leave the pack folder", async () => {
    const fetchMock = serve(records);
    await expect(loadPack({ ...pack, file: "../seed_words.json" }, now, null)).rejects.toThrow(
      /^词包文件名无效$/,
    );
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("groupPackWords", () => {
  const words = ["kite", " apple", "Zebra", "ant", "3D", "éclair", "Kiwi"].map((word) => ({
    word,
  }));

  it("puts every word into one group named after the trimmed pack name", () => {
    expect(groupPackWords({ name: " 迷你词汇 " }, words, "single")).toEqual([
      { name: "迷你词汇", words },
    ]);
  });

  it("groups by upper-cased initial in letter order, pack order inside, other initials last", () => {
    const groups = groupPackWords({ name: "迷你词汇" }, words, "initial");
    expect(groups.map((group) => [group.name, group.words.map((entry) => entry.word)])).toEqual([
      ["迷你词汇 · A", [" apple", "ant"]],
      ["迷你词汇 · K", ["kite", "Kiwi"]],
      ["迷你词汇 · Z", ["Zebra"]],
      ["迷你词汇 · #", ["3D", "éclair"]],
    ]);
  });
});

describe("newWordIds", () => {
  const word = (text: string, id: string) =>
    buildNewWord({ word: text, meanings: ["义"] }, now, id);

  it("answers the batch words not yet in the book, each normalised form once", () => {
    const current = [word("Apple", "w_old")];
    const batch = [
      word("apple", "w_1"),
      word("Brave", "w_2"),
      word("brave ", "w_3"),
      word("cloud", "w_4"),
    ];
    expect(newWordIds(current, batch)).toEqual(["w_2", "w_4"]);
  });
});
