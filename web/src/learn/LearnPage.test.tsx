import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { uiStore } from "../shared/ui-store";
import { buildNewWord, type Word, type WordGroup } from "../shared/records";
import { wordBookStore } from "../wordbook/wordbook-store";
import { defaultSettings, type AppSettings } from "../settings/settings-model";
import { settingsStore } from "../settings/settings-store";
import { effectPlayer } from "../sound/effect-player";
import { speechService } from "../sound/speech-service";
import { FakeBridge, installFakeBridge } from "../shared/testing/fakeBridge";
import { CardPage } from "./CardPage";
import { LearnPage } from "./LearnPage";
import { lastCardKey } from "./reader-position";
import { renderRoutes, settle } from "../shared/testing/render";

// The gateway and the speech service look at the window when their modules load: the bridge,
// with one English system voice, must be there before.
await vi.hoisted(async () => {
  const { installFakeBridge: install } = await import("../shared/testing/fakeBridge");
  install().on("tts_list_voices", () => [{ id: "v1", name: "Voice", lang: "en-US" }]);
});

const T = Date.UTC(2024, 4, 1, 8);
const names = "apple brave cloud daisy eagle flute grape honey ivory jolly koala lemon".split(" ");

/** Twelve words created one second apart, so the deck's order is the list's. */
function twelve(changes: (index: number) => Partial<Word> = () => ({})): Word[] {
  return names.map((name, index) => ({
    ...buildNewWord(
      { word: name, meanings: [`${name}义`] },
      T - 100_000 + index * 1000,
      `w_${name}`,
    ),
    ...changes(index),
  }));
}

const groupA: WordGroup = { id: "g_a", name: "水果", enabled: true, createdAt: 1, updatedAt: 1 };

let bridge: FakeBridge;

async function open(path: string, words: Word[], groups: WordGroup[] = []) {
  for (const group of groups) await bridge.store.insertGroup(group);
  for (const entry of words) await bridge.store.insertWord(entry);
  await renderRoutes(
    [
      { path: "/learn", element: <LearnPage /> },
      { path: "/card/:wordId", element: <CardPage /> },
      { path: "*", element: <p>别处</p> },
    ],
    path,
  );
}

const shownWord = () => screen.getByRole("heading", { level: 2 }).textContent;
const position = () => document.querySelector(".reader-position__count")?.textContent;
const storedPositions = () =>
  bridge
    .callsOf("set_setting")
    .filter((call) => call.key === lastCardKey)
    .map((call) => call.value);

async function press(key: string, target: Element = document.body, init: KeyboardEventInit = {}) {
  fireEvent.keyDown(target, { key, ...init });
  await settle();
}

async function click(element: Element) {
  fireEvent.click(element);
  await settle();
}

function useSettings(changes: Partial<AppSettings>) {
  settingsStore.setState({ settings: { ...defaultSettings, ...changes } });
}

beforeAll(async () => {
  await speechService.initialize();
});

beforeEach(() => {
  vi.useFakeTimers({ now: T });
  bridge = installFakeBridge(new FakeBridge());
  vi.spyOn(effectPlayer, "playPageTurn").mockResolvedValue();
  vi.spyOn(speechService, "speak").mockResolvedValue();
  vi.spyOn(speechService, "stop");
  useSettings({});
  uiStore.setState({ toasts: [] });
  wordBookStore.setState({ words: [], groups: [] });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("where the reader starts", () => {
  it.each([
    ["a card no longer in the deck", "w_gone", "apple", "01 / 12"],
    ["a card still in the deck", "w_eagle", "eagle", "05 / 12"],
    ["no stored card", null, "apple", "01 / 12"],
  ])("from %s", async (_case, remembered, expected, shown) => {
    if (remembered) await bridge.store.setSetting(lastCardKey, remembered, T);
    await open("/learn", twelve());
    expect(shownWord()).toBe(expected);
    expect(position()).toBe(shown);
    expect(storedPositions()).toEqual([`w_${expected}`]);
  });

  it("counts only the study scope, and says so when the scope is empty", async () => {
    await open(
      "/learn",
      twelve((i) => ({ studyEnabled: i % 2 === 0 })),
    );
    expect(position()).toBe("01 / 06");
    await click(screen.getByRole("button", { name: "全部词条 学习范围，已选 6 / 12" }));
    await click(screen.getByRole("button", { name: "全部词条 学习范围，已选 12 / 12" }));
    expect(screen.getByText("学习范围还是空的")).toBeInTheDocument();
    expect(position()).toBeUndefined();
  });
});

describe("turning", () => {
  it("wraps at both ends, plays the page-turn sounds and stores each card", async () => {
    await open("/learn", twelve());
    await click(screen.getByRole("button", { name: "上一张词卡" }));
    expect([shownWord(), position()]).toEqual(["lemon", "12 / 12"]);
    expect(effectPlayer.playPageTurn).toHaveBeenLastCalledWith(true);
    expect(document.querySelector(".reader-page")).toHaveClass("reader-page--previous");

    await click(screen.getByRole("button", { name: "下一张词卡" }));
    expect([shownWord(), position()]).toEqual(["apple", "01 / 12"]);
    expect(effectPlayer.playPageTurn).toHaveBeenLastCalledWith(false);
    expect(storedPositions()).toEqual(["w_apple", "w_lemon", "w_apple"]);
  });

  it("takes the arrow, page and space keys, but not from a focused button or a text field", async () => {
    await open("/learn", twelve());
    await press("ArrowRight");
    await press("PageDown");
    await press(" ");
    expect(position()).toBe("04 / 12");
    await press("ArrowUp");
    expect(position()).toBe("03 / 12");

    const button = screen.getByRole("button", { name: "选择学习范围" });
    button.focus();
    await press(" ", button);
    expect(position()).toBe("03 / 12");
    // Arrows on a button still turn; repeats, modifiers and fields do not.
    await press("ArrowRight", button);
    expect(position()).toBe("04 / 12");
    await press("ArrowRight", document.body, { repeat: true });
    await press("ArrowRight", document.body, { ctrlKey: true });
    expect(position()).toBe("04 / 12");

    await click(button);
    const search = screen.getByRole("searchbox", { name: "搜索词条" });
    await press(" ", search);
    await press("ArrowRight", search);
    expect(position()).toBe("04 / 12");
  });

  it("a single card turns onto itself with a fresh page and the sound", async () => {
    await open(
      "/learn",
      twelve((i) => ({ studyEnabled: i === 3 })),
    );
    const page = document.querySelector(".reader-page");
    await press("ArrowRight");
    expect([shownWord(), position()]).toEqual(["daisy", "01 / 01"]);
    expect(document.querySelector(".reader-page")).not.toBe(page);
    expect(effectPlayer.playPageTurn).toHaveBeenCalledTimes(1);
  });
});

describe("the scope panel", () => {
  const grouped = () =>
    twelve((i) => ({ groupId: i < 4 ? "g_a" : null, studyEnabled: i !== 1 && i !== 2 }));
  const inScope = async () =>
    (await bridge.store.listWords()).filter((w) => w.studyEnabled).map((w) => w.word);

  it("a group chip changes the group, and 撤销 within five seconds restores exactly the scope before", async () => {
    await open("/learn", grouped(), [groupA]);
    const before = await inScope();
    expect(before).toEqual(names.filter((n) => n !== "brave" && n !== "cloud"));
    await click(screen.getByRole("button", { name: "水果 学习范围，已选 2 / 4" }));
    expect(await inScope()).toEqual(names);
    expect(screen.getByText("已更新「水果」")).toBeInTheDocument();
    await act(async () => {
      vi.advanceTimersByTime(4900);
    });
    await click(screen.getByRole("button", { name: "撤销" }));
    expect(await inScope()).toEqual(before);
    expect(uiStore.getState().toasts.map((t) => t.message)).toContain("已撤销学习范围改动");
    expect(screen.queryByRole("button", { name: "撤销" })).toBeNull();

    // A second click replaces the offer: it then covers only the latest change.
    await click(screen.getByRole("button", { name: "水果 学习范围，已选 2 / 4" }));
    await click(screen.getByRole("button", { name: "水果 学习范围，已选 4 / 4" }));
    expect(await inScope()).toEqual(names.slice(4));
    await click(screen.getByRole("button", { name: "撤销" }));
    expect(await inScope()).toEqual(names);
  });

  it("the offer lapses after five seconds", async () => {
    await open("/learn", grouped(), [groupA]);
    await click(screen.getByRole("button", { name: "水果 学习范围，已选 2 / 4" }));
    await act(async () => {
      vi.advanceTimersByTime(5000);
    });
    expect(screen.queryByRole("button", { name: "撤销" })).toBeNull();
  });

  it("offers 未分组 only beside groups, and a chip of an empty group is disabled", async () => {
    const empty: WordGroup = { ...groupA, id: "g_empty", name: "空组" };
    await open("/learn", grouped(), [groupA, empty]);
    expect(screen.getByRole("button", { name: "空组 学习范围，已选 0 / 0" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "未分组 学习范围，已选 8 / 8" })).toBeEnabled();
    cleanup();
    wordBookStore.setState({ words: [], groups: [] });
    bridge = installFakeBridge(new FakeBridge());
    await open("/learn", twelve());
    expect(screen.queryByRole("button", { name: /^未分组/ })).toBeNull();
  });
});

describe("speaking the card", () => {
  it.each([
    ["listen-only with auto-speak off", { learnListenOnly: true }, true],
    ["auto-speak", { learnAutoSpeak: true }, true],
    ["neither", {}, false],
    [
      "listen-only with pronunciation off",
      { learnListenOnly: true, pronunciationEnabled: false },
      false,
    ],
    [
      "auto-speak with pronunciation off",
      { learnAutoSpeak: true, pronunciationEnabled: false },
      false,
    ],
  ])("%s", async (_case, settings: Partial<AppSettings>, speaks) => {
    useSettings(settings);
    await open("/learn", twelve());
    await act(async () => {
      vi.advanceTimersByTime(299);
    });
    expect(speechService.speak).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    if (speaks) expect(speechService.speak).toHaveBeenCalledWith("apple");
    else expect(speechService.speak).not.toHaveBeenCalled();
  });

  it("a turn before the 300 ms cancels the earlier card's word", async () => {
    useSettings({ learnAutoSpeak: true });
    await open("/learn", twelve());
    await act(async () => {
      vi.advanceTimersByTime(200);
    });
    await press("ArrowRight");
    await act(async () => {
      vi.advanceTimersByTime(300);
    });
    expect(vi.mocked(speechService.speak).mock.calls).toEqual([["brave"]]);
  });

  it("listen-only hides the card until it is unfolded, and folds back when switched off", async () => {
    useSettings({ learnListenOnly: true });
    await open("/learn", twelve());
    const page = () => document.querySelector(".reader-page")!;
    expect(page()).toHaveClass("reader-page--listen");
    expect(screen.getByText("只听模式：释义、例句与学习数据已隐藏。")).toBeInTheDocument();
    await click(screen.getByRole("button", { name: "显示完整词卡" }));
    expect(page()).toHaveClass("is-revealed");
    act(() => useSettings({ learnListenOnly: false }));
    await settle();
    expect(page()).not.toHaveClass("is-revealed");
    expect(page()).not.toHaveClass("reader-page--listen");
  });
});

describe("marks", () => {
  it("sets a mark and clears it with a second click", async () => {
    await open("/learn", twelve());
    await click(screen.getByRole("button", { name: "收藏" }));
    expect(bridge.callsOf("set_word_mark")).toMatchObject([{ id: "w_apple", mark: "starred" }]);
    expect(screen.getByRole("button", { name: "收藏" })).toHaveAttribute(
      "title",
      "取消「收藏」标记",
    );
    await click(screen.getByRole("button", { name: "收藏" }));
    expect(bridge.callsOf("set_word_mark")[1]).toMatchObject({ mark: "none" });
    expect(uiStore.getState().toasts.map((t) => t.message)).toEqual([
      "已标记为「收藏」",
      "已清除标记",
    ]);
  });
});

describe("the single card", () => {
  it("shows the word by id, and a note for a deleted one", async () => {
    await open("/card/w_cloud", twelve());
    expect(shownWord()).toBe("cloud");
    cleanup();
    await open("/card/w_gone", []);
    expect(screen.getByText("这张词卡已不在词库中")).toBeInTheDocument();
  });
});
