import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { StrictMode } from "react";
import { FakeBridge, installFakeBridge, removeFakeBridge } from "../../shared/testing/fakeBridge";
import type { FakeIndexedDb } from "../../shared/testing/fakeIndexedDb";
import { readDiagnostics } from "../../shared/diagnostics/diagnostics-log";
import { serveSeedFile } from "./test-support";
import { BroadcastTabChanges, legacyBookKey, WebDatabase, WebGateway } from "../../shared/gateway";
import { bootHints } from "../frame/BootScreens";
import { buildNewWord } from "../../shared/records";

vi.mock("../../sound/effect-player", () => ({
  effectPlayer: { setEnabled: vi.fn(), setVolume: vi.fn(), preload: vi.fn(), unlock: vi.fn() },
}));
vi.mock("../../sound/ambient-player", () => ({ ambientPlayer: { sync: vi.fn() } }));
vi.mock("../../sound/speech-service", () => ({
  speechService: {
    stop: vi.fn(),
    configure: vi.fn(async () => {}),
    // The desk's word slip asks whether speech is available.
    getSnapshot: () => false,
    subscribe: () => () => {},
  },
}));

const now = Date.parse("2024-05-01T08:00:00Z");

/** The in-memory IndexedDB the test set-up gives the page as the browser's own. */
const browserDatabase = () => globalThis.indexedDB as unknown as FakeIndexedDb;

/** One page load: fresh modules (gateway, stores, memo) over whatever the bridge holds. */
async function loadPage(bridge: FakeBridge | null) {
  vi.resetModules();
  if (bridge) installFakeBridge(bridge);
  else removeFakeBridge();
  const { BootGate } = await import("./BootGate");
  const { effectPlayer } = await import("../../sound/effect-player");
  const { speechService } = await import("../../sound/speech-service");
  const { ambientPlayer } = await import("../../sound/ambient-player");
  const { uiStore } = await import("../../shared/ui-store");
  const { settingsStore } = await import("../../settings/settings-store");
  const view = render(
    <StrictMode>
      <BootGate />
    </StrictMode>,
  );
  return { view, effectPlayer, speechService, ambientPlayer, uiStore, settingsStore };
}

// A page load evaluates every module afresh, which is slow on a busy machine.
const loadTimeout = { timeout: 8000 };
vi.setConfig({ testTimeout: 30_000 });

const mainNav = () => screen.findByRole("navigation", { name: "主导航" }, loadTimeout);

beforeEach(() => {
  vi.clearAllMocks();
  vi.useFakeTimers({ now, toFake: ["Date"] });
  vi.spyOn(window, "scrollTo").mockImplementation(() => {});
  localStorage.clear();
  window.history.replaceState(null, "", "/#/");
});

afterEach(() => {
  cleanup();
  removeFakeBridge();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("BootGate on the desktop", () => {
  it("imports the seeds on the first boot, then boots again without importing", async () => {
    serveSeedFile();
    const bridge = new FakeBridge();
    const first = await loadPage(bridge);
    expect(screen.getByText("正在装纸、上墨。")).toBeInTheDocument();
    await mainNav();

    expect(bridge.callsOf("seed_import")).toHaveLength(1);
    expect(await bridge.store.listWords()).toHaveLength(78);
    expect((await bridge.store.getSettings()).seed_imported).toBe("true");
    expect(first.uiStore.getState()).toMatchObject({
      databasePath: bridge.databasePath,
      bootWarning: null,
    });
    expect(first.effectPlayer.preload).toHaveBeenCalled();
    expect(bridge.callsOf("create_backup")).toEqual([{ dayKey: "2024-05-01", now, manual: false }]);
    // Strict mode mounts the gate twice; the boot of the unmounted first mount stops at once.
    expect(bridge.callsOf("get_settings")).toHaveLength(2);
    expect(bridge.callsOf("get_database_path")).toHaveLength(1);
    first.view.unmount();

    await loadPage(bridge);
    await mainNav();
    expect(bridge.callsOf("seed_import")).toHaveLength(1);
    expect(await bridge.store.listWords()).toHaveLength(78);
    // Every boot asks; the back end keeps one automatic copy per day.
    expect(bridge.callsOf("create_backup")).toHaveLength(2);
    expect(await bridge.store.listBackups()).toHaveLength(1);
  });

  it("boots with the seed banner when the seed file is missing, and the pages open", async () => {
    serveSeedFile(null, 404);
    const bridge = new FakeBridge();
    const { uiStore } = await loadPage(bridge);
    const nav = await mainNav();

    const banner = screen.getByRole("alert");
    expect(within(banner).getByText("SEED")).toBeInTheDocument();
    expect(banner).toHaveTextContent(
      "无法读取初始词库（HTTP 404）。可手动添加单词，或检查 public/seed_words.json。",
    );
    expect((await bridge.store.getSettings()).seed_imported).toBeUndefined();

    const user = userEvent.setup();
    await user.click(within(nav).getByRole("link", { name: /词库/ }));
    expect(window.location.hash).toBe("#/words");
    expect(document.querySelector(".sidebar__page-title")).toHaveTextContent("词库");
    expect(document.querySelector(".main-column .page")).toBeInTheDocument();
    await user.click(within(banner).getByRole("button", { name: "关闭提示" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(uiStore.getState().bootWarning).toBeNull();
  });

  it.each([
    ["get_database_path", "无法定位数据库文件"],
    ["get_settings", "数据库已被锁定"],
  ] as const)("shows the boot failure screen when %s fails", async (command, message) => {
    serveSeedFile();
    const bridge = new FakeBridge().rejectWith(command, message);
    await loadPage(bridge);

    expect(await screen.findByText("BOOT FAILURE", {}, loadTimeout)).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "纸张没有装好" })).toBeInTheDocument();
    expect(screen.getByText(message)).toHaveClass("boot-card__message");
    expect(screen.queryByRole("navigation")).not.toBeInTheDocument();
    expect(readDiagnostics()).toEqual([
      expect.objectContaining({ kind: "boot", message, detail: expect.stringContaining("Error") }),
    ]);
    expect(bridge.callsOf("create_backup")).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "导出诊断日志" }));
    await vi.waitFor(() => expect(bridge.callsOf("export_json_file")).toHaveLength(1));
    const [saved] = bridge.callsOf("export_json_file");
    expect(saved?.defaultName).toBe("quillpad-diagnostics-2024-05-01-08-00-00.json");
    expect(JSON.parse(saved?.content as string).entries[0]).toMatchObject({
      kind: "boot",
      message,
    });
  });

  it("only warns on the console when the automatic backup fails", async () => {
    serveSeedFile();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const bridge = new FakeBridge().rejectWith("create_backup", "磁盘已满");
    await loadPage(bridge);
    await mainNav();
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith("Quillpad 自动备份失败", new Error("磁盘已满")),
    );
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("keeps the sound and speech services in step with the settings", async () => {
    serveSeedFile();
    const bridge = new FakeBridge();
    await bridge.store.setSetting("sound_enabled", "false", now);
    await bridge.store.setSetting("speech_accent", "gb", now);
    await bridge.store.setSetting("ambient_sound", "rain", now);
    await bridge.store.setSetting("ambient_volume", "0.6", now);
    const { effectPlayer, speechService, ambientPlayer, settingsStore } = await loadPage(bridge);
    // Before the settings are loaded the defaults pass through: no loop at the default volume.
    expect(ambientPlayer.sync).toHaveBeenNthCalledWith(1, "off", 0.35);
    await mainNav();
    expect(ambientPlayer.sync).toHaveBeenLastCalledWith("rain", 0.6);
    expect(effectPlayer.setEnabled).toHaveBeenLastCalledWith(false);
    expect(speechService.configure).toHaveBeenLastCalledWith({
      rate: 0.9,
      volume: 1,
      accent: "gb",
    });

    await act(() => settingsStore.getState().update({ soundVolume: 0.35, speechRate: 1.2 }));
    expect(effectPlayer.setVolume).toHaveBeenLastCalledWith(0.35);
    await act(() => settingsStore.getState().update({ ambientSound: "wind", ambientVolume: 0.2 }));
    expect(ambientPlayer.sync).toHaveBeenLastCalledWith("wind", 0.2);
    expect(speechService.configure).toHaveBeenLastCalledWith({
      rate: 1.2,
      volume: 1,
      accent: "gb",
    });
  });

  it("unlocks audio on the first pointer press and the first key press, once each", async () => {
    serveSeedFile();
    const bridge = new FakeBridge();
    const { effectPlayer, view } = await loadPage(bridge);
    await mainNav();
    for (const type of ["pointerdown", "pointerdown", "keydown", "keydown"]) {
      window.dispatchEvent(new Event(type));
    }
    expect(effectPlayer.unlock).toHaveBeenCalledTimes(2);
    view.unmount();

    const next = await loadPage(bridge);
    await mainNav();
    next.view.unmount();
    vi.mocked(next.effectPlayer.unlock).mockClear();
    window.dispatchEvent(new Event("pointerdown"));
    window.dispatchEvent(new Event("keydown"));
    expect(next.effectPlayer.unlock).not.toHaveBeenCalled();
  });
});

describe("BootGate in the browser", () => {
  it("stores the seeds in the browser's store and never asks for a backup", async () => {
    serveSeedFile();
    await loadPage(null);
    await mainNav();
    const stored = browserDatabase().dump("quillpad")?.stores ?? {};
    expect(stored.words?.records).toHaveLength(78);
    expect(browserDatabase().peek("quillpad", "settings", "seed_imported")).toBe("true");
    expect(stored.backups?.records).toEqual([]);
  });

  it("shows what another tab of the page stores, without a reload", async () => {
    serveSeedFile();
    const { settingsStore } = await loadPage(null);
    await mainNav();
    const { wordBookStore } = await import("../../wordbook/wordbook-store");
    const otherTab = new WebGateway(new WebDatabase(), Date.now, new BroadcastTabChanges());
    await otherTab.insertWord(buildNewWord({ word: "othertab", meanings: ["另一页"] }, now));
    await otherTab.setSetting("daily_goal", "42", now);
    await vi.waitFor(() => {
      expect(wordBookStore.getState().words.map((word) => word.word)).toContain("othertab");
      expect(settingsStore.getState().settings.dailyGoal).toBe(42);
    }, loadTimeout);
  });
});

describe("BootGate over a book of the earlier layout", () => {
  /** `count` words in the one-text layout of the earlier page, with the seed flag set. */
  function seedEarlierBook(count: number) {
    const words = Array.from({ length: count }, (_, i) =>
      buildNewWord({ word: `word${i}`, meanings: ["义"] }, now + i),
    );
    const book = { words, groups: [], logs: [], settings: { seed_imported: "true" } };
    const fake = browserDatabase();
    // The earlier tests' pages hold the database open: a fresh browser over what is stored.
    fake.restart();
    fake.seed("quillpad", 1, {
      entries: { records: [[legacyBookKey, JSON.stringify(book)]] },
    });
    return fake;
  }

  it("says a tab of the earlier version holds the database, and boots once it lets go", async () => {
    const fake = seedEarlierBook(3);
    const holder = await new Promise<IDBDatabase>((resolve) => {
      const request = fake.open("quillpad", 1);
      request.onsuccess = () => resolve(request.result as IDBDatabase);
    });
    await loadPage(null);
    expect(await screen.findByText(bootHints.blocked, {}, loadTimeout)).toBeInTheDocument();
    expect(screen.getByText("正在装纸、上墨。")).toBeInTheDocument();
    holder.close();
    await mainNav();
    const { gateway } = await import("../../shared/gateway");
    expect(await gateway.listWords()).toHaveLength(3);
  });

  it("shows how far the move has got while it moves the book", async () => {
    // 1,199 words and the seed flag: 1,200 records.
    const fake = seedEarlierBook(1199);
    const release = fake.pauseAfter(800);
    await loadPage(null);
    expect(
      await screen.findByText("已搬移 500 / 1,200 条记录", {}, loadTimeout),
    ).toBeInTheDocument();
    expect(screen.getByText(bootHints.moving)).toBeInTheDocument();
    expect(screen.getByRole("progressbar", { name: "词库搬移进度" })).toHaveAttribute(
      "value",
      "500",
    );
    release();
    await mainNav();
    const { gateway } = await import("../../shared/gateway");
    expect(await gateway.listWords()).toHaveLength(1199);
  });

  it("says the move failed and the earlier book is kept, and offers the diagnostics", async () => {
    const fake = seedEarlierBook(40);
    const before = fake.dump("quillpad");
    fake.quota = 5_000;
    await loadPage(null);
    const message =
      "词库搬进新的存储时失败：浏览器给本站的存储空间不足。原来的词库保持原样，没有任何改动。";
    expect(await screen.findByText(message, {}, loadTimeout)).toBeInTheDocument();
    expect(screen.getByText("纸张没有装好")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /导出诊断日志/ })).toBeInTheDocument();
    expect(readDiagnostics().at(-1)).toMatchObject({ kind: "boot", message });
    expect(fake.dump("quillpad")).toEqual(before);
  });
});
