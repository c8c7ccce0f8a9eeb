import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gateway, type CommandGateway } from "../shared/gateway";
import { buildNewWord, type ReviewLog, type Word, type WordGroup } from "../shared/records";
import { wordBookStore } from "./wordbook-store";
import { FakeIndexedDb } from "../shared/testing/fakeIndexedDb";
import { memoryGateway } from "../shared/testing/memoryGateway";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../shared/testing/fakeBridge";
import type { PackImportResult, VocabPack } from "./packs";

// The store's gateway is the desktop one over the fake bridge, or, for the browser-mode cases,
// a browser store over memory that a test puts in its place.
const gatewayHolder = vi.hoisted(() => ({ current: null as CommandGateway | null }));
vi.mock("../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../shared/gateway")>();
  const desktop = new actual.DesktopGateway();
  const proxy = new Proxy({} as CommandGateway, {
    get(_target, key) {
      const target = gatewayHolder.current ?? desktop;
      const value = Reflect.get(target, key) as unknown;
      return typeof value === "function" ? (value as () => unknown).bind(target) : value;
    },
  });
  return { ...actual, gateway: proxy };
});

// Whole packs of several thousand words go through the fake bridge here.
vi.setConfig({ testTimeout: 30_000 });

const vocabFolder = join(__dirname, "../../public/vocab");
const gaokaoText = readFileSync(join(vocabFolder, "gaokao.json"), "utf8");
const gaokaoCount = 3671;
const letters = "ABCDEFGHIJKLMNOPQRSTUVWYZ".split("");

const gaokao: VocabPack = {
  id: "gaokao",
  name: "高考词汇",
  shortName: "GK",
  description: "高考英语考试大纲词汇，导入时可整包建组或按首字母细分。",
  file: "gaokao.json",
  count: gaokaoCount,
  tags: ["gk", "高考"],
  difficulty: 2,
};

const start = new Date(2024, 2, 1, 9, 0).getTime();
const initialState = wordBookStore.getState();
const store = () => wordBookStore.getState();
let bridge: FakeBridge;

function serve(files: Record<string, string>) {
  const fetchMock = vi.fn(async (path: string) => {
    const name = path.replace("/vocab/", "");
    const body = files[name];
    return body === undefined ? new Response("", { status: 404 }) : new Response(body);
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

function word(id: string, text: string, fields: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: text, meanings: [`${text} 的意思`] }, 100, id), ...fields };
}

function group(id: string, name: string): WordGroup {
  return { id, name, enabled: true, createdAt: 1, updatedAt: 1 };
}

function log(id: string, wordId: string): ReviewLog {
  return {
    id,
    wordId,
    result: "correct",
    hintUsed: false,
    answerText: "x",
    expectedAnswer: "x",
    weightBefore: 3,
    weightAfter: 2.5,
    intervalBefore: 0,
    intervalAfter: 1,
    reviewedAt: start,
  };
}

beforeEach(() => {
  vi.useFakeTimers({ now: start, toFake: ["Date"] });
  bridge = installFakeBridge();
  gatewayHolder.current = null;
  wordBookStore.setState(initialState, true);
  serve({ "gaokao.json": gaokaoText });
});

afterEach(() => {
  removeFakeBridge();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("importing the gaokao pack", () => {
  it("by initial letter into an empty book: 25 groups without X, all words new; again: nothing", async () => {
    const first = await store().importVocabPack(gaokao, { groupMode: "initial" });
    expect(first).toMatchObject({ inserted: gaokaoCount, updated: 0, skipped: 0, issues: [] });
    expect(first.groups.map(({ group: g }) => g.name)).toEqual(
      letters.map((letter) => `高考词汇 · ${letter}`),
    );
    expect(first.groups.every(({ created }) => created)).toBe(true);
    // The clock stands still here: the groups still get rising creation times, the book's order.
    expect(first.groups.map(({ group: g }) => g.createdAt)).toEqual(
      letters.map((_, i) => start + i),
    );
    expect(first.insertedWordIds).toHaveLength(gaokaoCount);
    expect(first).toMatchObject({ groupMode: "initial", pack: gaokao });
    // One import call for the whole pack, without replacing learning states.
    expect(bridge.callsOf("import_words")).toHaveLength(1);
    expect(bridge.callsOf("import_words")[0]).toMatchObject({ replaceState: false });

    // The store has reloaded: the book lists the groups in letter order, and every word sits
    // in the group of its initial.
    expect(store().groups.map((g) => g.name)).toEqual(letters.map((l) => `高考词汇 · ${l}`));
    const byId = new Map(store().groups.map((g) => [g.id, g.name]));
    expect(store().words).toHaveLength(gaokaoCount);
    expect(
      store().words.every((w) => byId.get(w.groupId!) === `高考词汇 · ${w.word[0]!.toUpperCase()}`),
    ).toBe(true);

    bridge.calls.length = 0;
    const again = await store().importVocabPack(gaokao, { groupMode: "initial" });
    expect(again).toMatchObject({ inserted: 0, skipped: gaokaoCount, insertedWordIds: [] });
    expect(again.groups.map(({ group: g }) => g.id)).toEqual(
      first.groups.map(({ group: g }) => g.id),
    );
    expect(again.groups.every(({ created }) => !created)).toBe(true);
    expect(bridge.callsOf("insert_group")).toEqual([]);
    expect(bridge.callsOf("delete_group")).toEqual([]);
  });

  it("counts new words against the back end's list, not a stale copy in the store", async () => {
    // The store never loaded: its list is empty while the book holds two pack words.
    await gateway.insertWord(word("w_a", "abandon"));
    await gateway.insertWord(word("w_b", "Ability"));
    const result = await store().importVocabPack(gaokao);
    expect(result.inserted).toBe(gaokaoCount - 2);
    expect(result.insertedWordIds).toHaveLength(gaokaoCount - 2);
    expect(result.insertedWordIds).not.toContain("w_a");
    // A present word keeps its place: it does not move into the pack's group.
    expect(store().words.find((w) => w.id === "w_a")?.groupId).toBeNull();
  });

  it("reuses a group of the same name in any letter case, and undo never deletes it", async () => {
    const mine = group("g_mine", "高考词汇 · a");
    await gateway.insertGroup(mine);
    await gateway.insertGroup(group("g_other", "其他"));
    await gateway.insertWord(word("w_own", "zebra-crossing", { groupId: "g_other" }));

    const result = await store().importVocabPack(gaokao, { groupMode: "initial" });
    expect(result.groups[0]).toEqual({ group: mine, created: false });
    expect(result.groups.slice(1).every(({ created }) => created)).toBe(true);
    expect(bridge.callsOf("insert_group").map((a) => (a.group as WordGroup).name)).not.toContain(
      "高考词汇 · A",
    );
    const inMine = store().words.filter((w) => w.groupId === "g_mine");
    expect(inMine.length).toBeGreaterThan(0);
    expect(inMine.every((w) => w.word.toLowerCase().startsWith("a"))).toBe(true);

    await store().undoVocabImport(result);
    expect(store().groups.map((g) => g.id)).toEqual(["g_mine", "g_other"]);
    expect(store().words.map((w) => w.id)).toEqual(["w_own"]);
  });

  it("a single-mode import into a book of the pack's words keeps no new group", async () => {
    const words = JSON.parse(gaokaoText) as { word: string }[];
    await gateway.importWords(
      words.map((w, i) => word(`w_${i}`, w.word)),
      false,
    );
    const result = await store().importVocabPack(gaokao);
    expect(result).toMatchObject({ inserted: 0, skipped: gaokaoCount, groups: [] });
    expect(bridge.callsOf("insert_group")).toHaveLength(1);
    expect(bridge.callsOf("delete_group")).toHaveLength(1);
    expect(store().groups).toEqual([]);
  });
});

describe("undoing a pack import", () => {
  it("deletes the new words, their logs and the emptied new groups; keeps a group holding another word", async () => {
    await gateway.insertGroup(group("g_old", "旧分组"));
    await gateway.insertWord(word("w_kept", "xylophone-x", { groupId: "g_old" }));
    await store().load();
    const before = { words: await gateway.listWords(), groups: await gateway.listGroups() };

    const result = await store().importVocabPack(gaokao, { groupMode: "initial" });
    const groupB = result.groups.find(({ group: g }) => g.name === "高考词汇 · B")!.group;
    const [firstNew] = result.insertedWordIds;
    await gateway.submitReview(
      store().words.find((w) => w.id === firstNew)!,
      log("log_1", firstNew!),
    );
    // The learner moves their own word into one of the new groups.
    await store().setWordsGroup(["w_kept"], groupB.id);

    bridge.calls.length = 0;
    await store().undoVocabImport(result);
    expect(bridge.callsOf("delete_words")).toEqual([{ ids: result.insertedWordIds }]);
    expect(store().words.map((w) => [w.id, w.groupId])).toEqual([["w_kept", groupB.id]]);
    expect(store().groups.map((g) => g.id)).toEqual([...before.groups.map((g) => g.id), groupB.id]);
    expect(await gateway.listReviewLogs(null)).toEqual([]);
  });

  it("does nothing for an import that added no word", async () => {
    const none: PackImportResult = {
      inserted: 0,
      updated: 0,
      skipped: 3,
      issues: [],
      groups: [{ group: group("g_x", "高考词汇"), created: true }],
      groupMode: "single",
      pack: gaokao,
      insertedWordIds: [],
    };
    await store().undoVocabImport(none);
    expect(bridge.calls).toEqual([]);
  });
});

describe("failures", () => {
  it("a pack whose count differs from the manifest fails before anything is created", async () => {
    serve({ "gaokao.json": JSON.stringify(JSON.parse(gaokaoText).slice(1)) });
    await expect(store().importVocabPack(gaokao)).rejects.toThrow(
      /^词包「高考词汇」条数与清单不一致（3670\/3671）$/,
    );
    expect(bridge.calls.map((call) => call.command).sort()).toEqual(["list_groups", "list_words"]);
  });

  it("a pack without a valid record is refused with its name", async () => {
    serve({ "gaokao.json": JSON.stringify([{ word: "", meanings: [] }]) });
    await expect(store().importVocabPack({ ...gaokao, count: 1 })).rejects.toThrow(
      /^词包「高考词汇」没有有效词条$/,
    );
    expect(bridge.calls.map((call) => call.command).sort()).toEqual(["list_groups", "list_words"]);
  });

  it("a failed import takes back the groups it made, never one that was there", async () => {
    await gateway.insertGroup(group("g_a", "高考词汇 · A"));
    bridge.rejectWith("import_words", "database or disk is full");
    await expect(store().importVocabPack(gaokao, { groupMode: "initial" })).rejects.toThrow(
      /^database or disk is full$/,
    );
    expect(bridge.callsOf("delete_group")).toHaveLength(24);
    expect(store().groups.map((g) => g.id)).toEqual(["g_a"]);
  });
});

describe("browser mode", () => {
  /** A browser store that refuses, as a full one does, to hold more than `limit` characters. */
  function smallStore(limit: number) {
    const fake = new FakeIndexedDb();
    fake.quota = limit;
    return memoryGateway({ fake });
  }

  it("refuses a pack that would make the words' JSON too long, before any group is made", async () => {
    const web = memoryGateway();
    gatewayHolder.current = web;
    // About 1.8 million characters of the learner's own notes plus the pack's words.
    const notes = "n".repeat(1800);
    await web.importWords(
      Array.from({ length: 1000 }, (_, i) => word(`w_${i}`, `own-${i}`, { notes })),
      false,
    );
    const insertGroup = vi.spyOn(web, "insertGroup");
    await expect(store().importVocabPack(gaokao, { groupMode: "initial" })).rejects.toThrow(
      /^浏览器预览版存储空间不足（约 5 MB），无法继续导入；请使用桌面版导入完整词包。$/,
    );
    expect(insertGroup).not.toHaveBeenCalled();
    expect(await web.listGroups()).toEqual([]);

    // Without those notes the same pack fits.
    await web.deleteWords((await web.listWords()).map((w) => w.id));
    await expect(store().importVocabPack(gaokao)).resolves.toMatchObject({ inserted: gaokaoCount });
  });

  it("reports the browser's quota failure in its own words and takes the new group back", async () => {
    const web = smallStore(200_000);
    gatewayHolder.current = web;
    await expect(store().importVocabPack(gaokao)).rejects.toThrow(
      /^浏览器预览版存储空间不足；请使用桌面版导入完整词包。$/,
    );
    expect(await web.listGroups()).toEqual([]);
    expect(store().groups).toEqual([]);
  });
});
