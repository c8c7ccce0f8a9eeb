import seedFile from "../../public/seed_words.json";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { clearDiagnostics, logDiagnostic } from "../shared/diagnostics/diagnostics-log";
import { gateway, type BackupInfo } from "../shared/gateway";
import { uiStore } from "../shared/ui-store";
import { wordBookStore } from "../wordbook/wordbook-store";
import { toDayKey } from "../shared/lib/calendar";
import { practiceStore } from "../practice/session-store";
import { defaultSettings } from "../settings/settings-model";
import { settingsStore } from "../settings/settings-store";
import { effectPlayer } from "../sound/effect-player";
import { speechService } from "../sound/speech-service";
import { archiveStore, pageReloader } from "./archive-store";
import { SettingsPage } from "./SettingsPage";

const now = Date.parse("2024-05-01T08:30:00Z");

const toasts = () => uiStore.getState().toasts.map(({ tone, message }) => ({ tone, message }));
const lastToast = () => toasts().at(-1);

/** Lets the gateway's promises and the effects they start settle. */
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

async function openPage() {
  const view = render(<SettingsPage />);
  await settle();
  return view;
}

const panel = (eyebrow: string) =>
  screen.getByText(eyebrow, { selector: ".eyebrow" }).closest("section") as HTMLElement;

function backup(fileName: string, createdAt: number, size = 2048): BackupInfo {
  return { fileName, createdAt, size };
}

beforeEach(() => {
  vi.useFakeTimers({ now });
  localStorage.clear();
  settingsStore.setState({ settings: { ...defaultSettings }, loaded: true });
  uiStore.setState({ toasts: [], databasePath: "/data/quillpad.sqlite3" });
  archiveStore.setState({ backups: [], backupDir: "", backingUp: false, restoring: false });
  archiveStore.setState({ resetting: false });
  wordBookStore.setState({ words: [], groups: [] });
  vi.spyOn(effectPlayer, "playKey").mockResolvedValue();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("the settings page head", () => {
  it("shows the browser badge and the program facts", async () => {
    await openPage();
    expect(screen.getByRole("heading", { level: 1, name: "设置" })).toBeInTheDocument();
    expect(screen.getByText("BROWSER FALLBACK")).toHaveClass("env-badge", "env-badge--web");
    const about = within(panel("ABOUT"));
    expect(about.getByText("0.2.8")).toBeInTheDocument();
    expect(about.getByText("WebKitGTK 2 · React · SQLite")).toBeInTheDocument();
  });
});

describe("the daily goal field", () => {
  const field = () => screen.getByRole("spinbutton", { name: "每日练习目标" });

  it.each([
    ["0", "20", null],
    ["0.9", "20", null],
    ["", "20", null],
    ["20", "20", null],
    ["7.6", "8", "8"],
    ["1200", "500", "500"],
    ["1e2", "100", "100"],
  ])("leaving it with %j shows %j and writes %j", async (typed, shown, written) => {
    await openPage();
    const setSetting = vi.spyOn(gateway, "setSetting");
    fireEvent.change(field(), { target: { value: typed } });
    fireEvent.blur(field());
    await settle();
    expect(field()).toHaveValue(Number(shown));
    if (written === null) {
      expect(setSetting).not.toHaveBeenCalled();
    } else {
      expect(setSetting).toHaveBeenCalledExactlyOnceWith("daily_goal", written, now);
    }
  });

  it("takes Enter as leaving the field, without passing the key on", async () => {
    await openPage();
    const setSetting = vi.spyOn(gateway, "setSetting");
    field().focus();
    fireEvent.change(field(), { target: { value: "35" } });
    const passedOn = fireEvent.keyDown(field(), { key: "Enter" });
    await settle();
    expect(passedOn).toBe(false);
    expect(field()).not.toHaveFocus();
    expect(setSetting).toHaveBeenCalledExactlyOnceWith("daily_goal", "35", now);
    expect(settingsStore.getState().settings.dailyGoal).toBe(35);
  });
});

describe("the sliders", () => {
  const slider = (name: string) => screen.getByRole("slider", { name });

  it("preview while moving and write once on release", async () => {
    await openPage();
    const setSetting = vi.spyOn(gateway, "setSetting");
    const setVolume = vi.spyOn(effectPlayer, "setVolume");
    fireEvent.change(slider("音效音量"), { target: { value: "0.6" } });
    fireEvent.change(slider("音效音量"), { target: { value: "0.7" } });
    expect(setVolume).toHaveBeenLastCalledWith(0.7);
    expect(effectPlayer.playKey).toHaveBeenCalledTimes(2);
    expect(screen.getByText("70%")).toBeInTheDocument();
    expect(setSetting).not.toHaveBeenCalled();

    fireEvent.pointerUp(slider("音效音量"));
    fireEvent.blur(slider("音效音量"));
    await settle();
    expect(setSetting).toHaveBeenCalledExactlyOnceWith("sound_volume", "0.7", now);
  });

  it("write nothing when released where they started", async () => {
    await openPage();
    const setSetting = vi.spyOn(gateway, "setSetting");
    fireEvent.change(slider("朗读语速"), { target: { value: "1.2" } });
    fireEvent.change(slider("朗读语速"), { target: { value: "0.9" } });
    fireEvent.keyUp(slider("朗读语速"));
    fireEvent.pointerUp(slider("朗读语速"));
    await settle();
    expect(setSetting).not.toHaveBeenCalled();
  });

  it("disable the sound volume as soon as the sound effects go off", async () => {
    await openPage();
    const setEnabled = vi.spyOn(effectPlayer, "setEnabled");
    fireEvent.click(screen.getByRole("checkbox", { name: "打字机音效" }));
    expect(setEnabled).toHaveBeenCalledWith(false);
    expect(slider("音效音量")).toBeDisabled();
    await settle();
    expect(settingsStore.getState().settings.soundEnabled).toBe(false);
  });
});

describe("the speech controls", () => {
  const speechControls = () => [
    screen.getByRole("checkbox", { name: "单词朗读" }),
    screen.getByRole("checkbox", { name: "答对后自动朗读" }),
    screen.getByRole("slider", { name: "朗读语速" }),
    screen.getByRole("slider", { name: "朗读音量" }),
    screen.getByRole("combobox", { name: "语音口音" }),
  ];

  it("are all disabled without an English voice, naming what to install", async () => {
    vi.spyOn(speechService, "isSupported").mockReturnValue(true);
    await openPage();
    for (const control of speechControls()) expect(control).toBeDisabled();
    expect(screen.getByRole("checkbox", { name: "单词朗读" })).toHaveAccessibleDescription(
      "当前没有可用英文语音。请安装 espeak-ng 英文语音（Debian 软件包 espeak-ng），安装后重新启动程序。",
    );
  });

  it("say so when the system voices stand in for the web view's", async () => {
    vi.spyOn(speechService, "getSnapshot").mockReturnValue(true);
    vi.spyOn(speechService, "getBackendSnapshot").mockReturnValue("sapi");
    vi.spyOn(speechService, "isSupported").mockReturnValue(true);
    await openPage();
    for (const control of speechControls()) expect(control).toBeEnabled();
    expect(screen.getByRole("checkbox", { name: "单词朗读" })).toHaveAccessibleDescription(
      "网页视图没有可用的英文语音，已自动改用系统语音（espeak-ng）。",
    );
  });
});

describe("saving a setting", () => {
  it.each([
    [new Error("数据库操作失败"), "数据库操作失败"],
    ["refused", "设置保存失败"],
  ])("reports a failed write (%s) and shows the old value", async (failure, message) => {
    await openPage();
    vi.spyOn(gateway, "setSetting").mockRejectedValue(failure);
    const hints = screen.getByRole("checkbox", { name: "显示字母提示" });
    fireEvent.click(hints);
    await settle();
    expect(lastToast()).toEqual({ tone: "error", message });
    expect(hints).toBeChecked();
  });
});

describe("the backups", () => {
  it("makes a backup on demand, names it, and lists it as manual", async () => {
    await openPage();
    const create = vi.spyOn(gateway, "createBackup");
    fireEvent.click(screen.getByRole("button", { name: "立即备份" }));
    expect(screen.getByRole("button", { name: "正在备份…" })).toBeDisabled();
    await settle();

    const fileName = `quillpad-backup-${toDayKey(now)}-${now}.sqlite3`;
    expect(create).toHaveBeenCalledExactlyOnceWith(toDayKey(now), now, true);
    expect(lastToast()).toEqual({ tone: "success", message: `已生成备份：${fileName}` });
    const row = screen.getByText(fileName).closest("li") as HTMLElement;
    expect(row).toHaveTextContent(/手动 · \d{2}\/\d{2} \d{2}:\d{2} · /);
  });

  it("labels daily copies automatic, others manual, and an unknown time as 未记录", async () => {
    vi.spyOn(gateway, "listBackups").mockResolvedValue([
      backup("quillpad-backup-2024-05-01.sqlite3", now, 512),
      backup("quillpad-backup-2024-05-01-1714552200000.sqlite3", now, 1536),
      backup("quillpad-backup-2024-04-30-pre-restore.sqlite3", 0, 1048576),
    ]);
    vi.spyOn(gateway, "getBackupDir").mockResolvedValue("/data/backups");
    await openPage();
    const rows = within(panel("ARCHIVE"))
      .getAllByRole("listitem")
      .map((row) => row.querySelector(".backup-list__meta")?.textContent);
    expect(rows[0]).toMatch(/^自动 · .+ · 512 B$/);
    expect(rows[1]).toMatch(/^手动 · .+ · 1\.5 KB$/);
    expect(rows[2]).toBe("手动 · 未记录 · 1.0 MB");
    expect(screen.getByText("/data/backups")).toBeInTheDocument();
  });

  it("keeps the old list when reading it fails", async () => {
    vi.spyOn(gateway, "getBackupDir").mockRejectedValue(new Error("无法读取备份目录"));
    await openPage();
    expect(lastToast()).toEqual({ tone: "error", message: "无法读取备份目录" });
    expect(screen.getByText("还没有备份快照，点击“立即备份”生成第一份。")).toBeInTheDocument();
  });

  it("restores a chosen backup, names the safety copy and reloads 700 ms later", async () => {
    const chosen = backup("quillpad-backup-2024-04-30.sqlite3", now - 86_400_000);
    const safety = backup("quillpad-backup-2024-05-01-pre-restore.sqlite3", now);
    vi.spyOn(gateway, "listBackups").mockResolvedValue([chosen]);
    const restore = vi.spyOn(gateway, "restoreBackup").mockResolvedValue(safety);
    const reload = vi.spyOn(pageReloader, "reload").mockImplementation(() => {});
    await openPage();

    fireEvent.click(screen.getByRole("button", { name: "恢复" }));
    const dialog = screen.getByRole("dialog", { name: "恢复这份备份？" });
    expect(within(dialog).getByText(chosen.fileName)).toBeInTheDocument();
    expect(restore).not.toHaveBeenCalled();

    fireEvent.click(within(dialog).getByRole("button", { name: "确认恢复" }));
    expect(within(dialog).getByRole("button", { name: "正在恢复…" })).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "取消" })).toBeDisabled();
    await settle();
    expect(restore).toHaveBeenCalledExactlyOnceWith(chosen.fileName, toDayKey(now), now);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(lastToast()).toEqual({
      tone: "success",
      message: `已恢复备份，安全快照：${safety.fileName}`,
    });

    await act(() => vi.advanceTimersByTimeAsync(699));
    expect(reload).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("keeps the dialog open when a restore fails, and never reloads", async () => {
    vi.spyOn(gateway, "listBackups").mockResolvedValue([backup("quillpad-backup-x.sqlite3", now)]);
    vi.spyOn(gateway, "restoreBackup").mockRejectedValue(new Error("备份文件不存在或已被清理"));
    const reload = vi.spyOn(pageReloader, "reload").mockImplementation(() => {});
    await openPage();
    fireEvent.click(screen.getByRole("button", { name: "恢复" }));
    fireEvent.click(screen.getByRole("button", { name: "确认恢复" }));
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(lastToast()).toEqual({ tone: "error", message: "备份文件不存在或已被清理" });
    expect(screen.getByRole("dialog", { name: "恢复这份备份？" })).toBeInTheDocument();
    expect(reload).not.toHaveBeenCalled();
  });
});

describe("the data actions", () => {
  it("resets the progress, starts the practice session over and reloads the word book", async () => {
    const reset = vi.spyOn(gateway, "resetProgress");
    const sessionReset = vi.spyOn(practiceStore.getState(), "reset");
    const load = vi.spyOn(wordBookStore.getState(), "load");
    await openPage();
    load.mockClear();
    fireEvent.click(screen.getByRole("button", { name: "重置学习进度" }));
    fireEvent.click(screen.getByRole("button", { name: "确认重置" }));
    await settle();
    expect(reset).toHaveBeenCalledExactlyOnceWith(now);
    expect(sessionReset).toHaveBeenCalledTimes(1);
    expect(load).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(lastToast()).toEqual({ tone: "success", message: "学习进度已重置，词条内容保留" });
  });

  it("keeps the reset dialog open when the reset fails", async () => {
    vi.spyOn(gateway, "resetProgress").mockRejectedValue("gone");
    await openPage();
    fireEvent.click(screen.getByRole("button", { name: "重置学习进度" }));
    fireEvent.click(screen.getByRole("button", { name: "确认重置" }));
    await settle();
    expect(lastToast()).toEqual({ tone: "error", message: "重置失败" });
    expect(screen.getByRole("button", { name: "确认重置" })).toBeEnabled();
  });

  it("saves the diagnostics log under a UTC file name and clears it", async () => {
    logDiagnostic("error", "坏了");
    const save = vi
      .spyOn(gateway, "saveJsonFile")
      .mockResolvedValueOnce("/home/learner/diag.json")
      .mockResolvedValueOnce(null);
    await openPage();
    const exportButton = screen.getByRole("button", { name: "导出诊断日志" });
    fireEvent.click(exportButton);
    await settle();
    expect(save).toHaveBeenCalledWith(
      "quillpad-diagnostics-2024-05-01-08-30-00.json",
      expect.stringContaining('"message": "坏了"'),
    );
    expect(lastToast()).toEqual({
      tone: "success",
      message: "诊断日志已导出：/home/learner/diag.json",
    });

    // A cancelled save dialog shows nothing.
    fireEvent.click(exportButton);
    await settle();
    expect(toasts()).toHaveLength(1);

    const clearButton = screen.getByRole("button", { name: "清空诊断日志" });
    fireEvent.click(clearButton);
    expect(lastToast()).toEqual({ tone: "success", message: "诊断日志已清空" });
    expect(clearButton).toBeDisabled();
    clearDiagnostics();
  });

  it("opens the import options for the same file chosen twice, then shows the report", async () => {
    await openPage();
    const input = screen.getByLabelText("选择 JSON 文件") as HTMLInputElement;
    const file = new File(['[{"word":"zephyr","meanings":["西风"]}]'], "Breeze.JSON", {
      type: "application/json",
    });

    fireEvent.change(input, { target: { files: [file] } });
    expect(screen.getByRole("dialog", { name: "导入设置" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();

    fireEvent.change(input, { target: { files: [file] } });
    const options = screen.getByRole("dialog", { name: "导入设置" });
    fireEvent.click(within(options).getByRole("checkbox", { name: "创建新分组并放入" }));
    expect(within(options).getByRole("textbox", { name: "导入分组名称" })).toHaveValue("Breeze");
    fireEvent.click(within(options).getByRole("button", { name: "开始导入" }));
    await settle();

    const report = screen.getByRole("dialog", { name: "导入结果" });
    expect(report).toHaveTextContent("采用逐条校验，异常记录不会打断其余词条的导入。");
    expect(report).toHaveTextContent("已创建分组「Breeze」，本次新增的词条已放入。");
    expect(lastToast()).toEqual({
      tone: "success",
      message: "导入完成：新增 1，已创建分组「Breeze」",
    });
    expect(wordBookStore.getState().words.map((word) => word.word)).toEqual(["zephyr"]);
    expect(screen.getByText("1 词条")).toBeInTheDocument();
  });

  it("shows a failed import inside the options dialog", async () => {
    await openPage();
    const input = screen.getByLabelText("选择 JSON 文件");
    fireEvent.change(input, { target: { files: [new File(["{oops"], "bad.json")] } });
    fireEvent.click(screen.getByRole("button", { name: "开始导入" }));
    await settle();
    const options = screen.getByRole("dialog", { name: "导入设置" });
    expect(within(options).getByRole("alert")).toHaveTextContent("文件不是合法的 JSON");
  });

  it("exports only when the word book holds words, and names the saved file", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(JSON.stringify(seedFile), { status: 200 })),
    );
    vi.spyOn(gateway, "saveJsonFile").mockResolvedValue("quillpad-words.json");
    await openPage();
    expect(screen.getByRole("button", { name: "导出全部数据" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "恢复初始词库" }));
    await settle();
    expect(lastToast()).toEqual({
      tone: "success",
      message: `初始词库已补入：新增 ${seedFile.length} 个，已有 0 个`,
    });

    fireEvent.click(screen.getByRole("button", { name: "导出全部数据" }));
    await settle();
    expect(lastToast()).toEqual({ tone: "success", message: "已导出：quillpad-words.json" });
  });
});
