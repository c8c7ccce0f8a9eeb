import { buildNewWord, type Word } from "../../shared/records";
import { groupChanges, groupSelectionSummary, groupUpdateMessage, sortByWord } from "./group-edits";

const word = (id: string, groupId: string | null): Word => ({
  ...buildNewWord({ word: id, meanings: ["义"] }, 0, id),
  groupId,
});

describe("the group manager's changes", () => {
  const words = [
    word("kept", "g_a"),
    word("dropped", "g_a"),
    word("other", "g_b"),
    word("free", null),
  ];

  it("counts a checked word of another group as an addition, an unchecked member as a removal", () => {
    const changes = groupChanges(words, "g_a", new Set(["kept", "other", "free"]));
    expect(changes).toEqual({ additions: ["other", "free"], removals: ["dropped"] });
    expect(groupSelectionSummary(3, changes)).toBe("已选 3 个 · 将加入 2 个，移出 1 个");
    expect(groupSelectionSummary(2, groupChanges(words, "g_a", new Set(["kept", "dropped"])))).toBe(
      "已选 2 个 · 暂无改动",
    );
  });

  it.each([
    [1, 0, "「阅读」已更新：加入 1 个"],
    [0, 2, "「阅读」已更新：移出 2 个"],
    [3, 1, "「阅读」已更新：加入 3 个，移出 1 个"],
    [0, 0, "分组没有变化"],
  ])("reports %i added and %i removed as %s", (added, removed, message) => {
    expect(groupUpdateMessage("阅读", added, removed)).toBe(message);
  });

  it("sorts by spelling ignoring case and accents", () => {
    const sorted = sortByWord([word("Zeal", null), word("éclair", null), word("apple", null)]);
    expect(sorted.map((w) => w.word)).toEqual(["apple", "éclair", "Zeal"]);
  });
});
