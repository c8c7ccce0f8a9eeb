import { buildNewWord, type Word, type WordGroup } from "../../shared/records";
import {
  filterBadge,
  ledgerCounts,
  ledgerMeta,
  ledgerView,
  meaningsSummary,
  shownWords,
} from "./ledger";

const word = (id: string, changes: Partial<Word> = {}): Word => ({
  ...buildNewWord({ word: id, meanings: ["义"] }, 0, id),
  ...changes,
});
const paused: WordGroup = { id: "g_p", name: "暂停", enabled: false, createdAt: 0, updatedAt: 0 };

describe("the ledger's derived values", () => {
  const words = [
    word("on"),
    word("grouped", { groupId: "g_p" }),
    word("off", { enabled: false }),
    word("heard", { enabled: false, dictationEnabled: false }),
  ];

  it("counts each pool's switches and the words a pool actually asks", () => {
    expect(ledgerCounts(words, [paused], "practice")).toEqual({
      total: 4,
      practice: 2,
      dictation: 3,
      effective: 1,
    });
    expect(ledgerCounts(words, [paused], "dictation").effective).toBe(2);
  });

  it("shows only the pool's admitted words with 只看勾选, every filtered word without", () => {
    expect(shownWords(words, [paused], "practice", true).map((w) => w.id)).toEqual(["on"]);
    expect(shownWords(words, [paused], "dictation", true).map((w) => w.id)).toEqual(["on", "off"]);
    expect(shownWords(words, [paused], "practice", false)).toHaveLength(4);
  });

  it("picks the first empty case that applies", () => {
    const base = { loading: false, words, pool: "practice" as const, validOnly: true };
    const grouped = [words[1]!];
    const off = [words[2]!];
    expect(ledgerView({ ...base, words: [], filtered: [], shown: [], loading: true }).kind).toBe(
      "loading",
    );
    expect(ledgerView({ ...base, words: [], filtered: [], shown: [] }).kind).toBe("empty-book");
    expect(ledgerView({ ...base, filtered: grouped, shown: [] }).kind).toBe("paused-by-group");
    expect(ledgerView({ ...base, filtered: off, shown: [] }).kind).toBe("none-checked");
    expect(ledgerView({ ...base, filtered: [], shown: [] }).kind).toBe("no-match");
    expect(ledgerView({ ...base, validOnly: false, filtered: off, shown: off }).kind).toBe("table");
  });

  it("counts category, difficulty and mark in the filter badge, not the search", () => {
    expect(filterBadge({ search: "x", category: "", difficulty: null, mark: "" })).toBe(0);
    expect(filterBadge({ search: "", category: "考研", difficulty: 1, mark: "starred" })).toBe(3);
  });

  it("writes the meanings and the line above the table", () => {
    expect(meaningsSummary(["反射", "倒影"])).toBe("反射；倒影");
    expect(meaningsSummary(["反射", "倒影", "深思"])).toBe("反射；倒影 等 3 项");
    const line = { shown: 2, effective: 5, total: 9, pool: "dictation" as const, latest: null };
    expect(ledgerMeta({ ...line, validOnly: true })).toBe("显示 2 / 5 条（听写池有效勾选）");
    expect(ledgerMeta({ ...line, validOnly: false })).toBe("显示 2 / 9 条");
  });
});
