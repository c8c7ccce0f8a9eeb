import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { gateway } from "../../shared/gateway";
import { defaultSettings } from "../../settings/settings-model";
import { settingsStore } from "../../settings/settings-store";
import { effectPlayer } from "../../sound/effect-player";
import { speechService } from "../../sound/speech-service";
import { uiStore } from "../../shared/ui-store";
import { AppRouter } from "./routes";

let scrollTo: ReturnType<typeof vi.fn>;

function openAt(hash: string) {
  window.history.replaceState(null, "", `/${hash}`);
  return render(<AppRouter />);
}

const nav = () => screen.getByRole("navigation", { name: "主导航" });
const navLink = (label: string) => within(nav()).getByRole("link", { name: new RegExp(label) });
const pageTitle = () => document.querySelector(".sidebar__page-title")?.textContent;

function scrollWindowTo(y: number) {
  Object.defineProperty(window, "scrollY", { value: y, configurable: true });
  fireEvent.scroll(window);
}

beforeEach(() => {
  vi.spyOn(speechService, "stop");
  vi.spyOn(effectPlayer, "setEnabled");
  localStorage.clear();
  scrollTo = vi.fn();
  vi.spyOn(window, "scrollTo").mockImplementation(scrollTo);
  settingsStore.setState({ settings: { ...defaultSettings }, loaded: true });
  uiStore.setState({ bootWarning: null, toasts: [] });
});

afterEach(() => {
  cleanup();
  scrollWindowTo(0);
  vi.restoreAllMocks();
});

describe("AppShell routes", () => {
  it("sends an unknown path to the desk, replacing the history entry", () => {
    const before = window.history.length;
    openAt("#/nowhere");
    expect(window.location.hash).toBe("#/");
    expect(window.history.length).toBe(before);
    expect(navLink("今日")).toHaveClass("is-active");
    expect(pageTitle()).toBe("今日书桌");
  });

  it("titles a card page and matches the desk entry only exactly", () => {
    openAt("#/card/some-id");
    expect(pageTitle()).toBe("词卡");
    expect(
      within(nav())
        .queryAllByRole("link")
        .filter((a) => a.classList.contains("is-active")),
    ).toEqual([]);
    cleanup();

    openAt("#/settings");
    expect(navLink("设置")).toHaveClass("side-nav__item", "side-nav__item--settings", "is-active");
    expect(navLink("今日")).not.toHaveClass("is-active");
  });

  it("stops speech and returns to the top on every page change", async () => {
    openAt("#/");
    vi.mocked(speechService.stop).mockClear();
    scrollTo.mockClear();

    await userEvent.click(navLink("练习"));
    expect(window.location.hash).toBe("#/study");
    expect(pageTitle()).toBe("练习");
    expect(speechService.stop).toHaveBeenCalledTimes(1);
    expect(scrollTo).toHaveBeenCalledWith(0, 0);
  });

  it("marks the frame scrolled beyond 24 pixels, and looks again after a page change", async () => {
    const { container } = openAt("#/");
    const shell = container.querySelector(".app-shell");
    scrollWindowTo(24);
    expect(shell).not.toHaveClass("is-scrolled");
    scrollWindowTo(25);
    expect(shell).toHaveClass("is-scrolled");

    Object.defineProperty(window, "scrollY", { value: 0, configurable: true });
    await userEvent.click(navLink("统计"));
    expect(shell).not.toHaveClass("is-scrolled");
  });
});

describe("AppShell seed banner", () => {
  it("shows the boot warning until it is closed", async () => {
    uiStore.getState().setBootWarning("初始词库有 3 条记录未通过校验，已跳过。");
    openAt("#/");
    const banner = screen.getByRole("alert");
    expect(banner).toHaveTextContent("SEED初始词库有 3 条记录未通过校验，已跳过。");

    await userEvent.click(within(banner).getByRole("button", { name: "关闭提示" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(uiStore.getState().bootWarning).toBeNull();
  });
});

describe("the sidebar foot", () => {
  it("holds the assistant trigger, the sound toggle, the ambient button, the settings link, the stamp and the note", () => {
    const { container } = openAt("#/");
    const foot = container.querySelector(".sidebar__foot");
    const parts = Array.from(foot?.children ?? [], (child) => child.textContent);
    expect(parts).toEqual([
      "AI 助手",
      "音效开启",
      "环境音",
      "",
      "OFFLINE · LOCAL DB",
      "无需登录 · 无需联网 · 数据留在本机",
    ]);
  });
});

describe("the assistant trigger", () => {
  it("opens the assistant's panel layer over the frame", async () => {
    openAt("#/");
    const trigger = screen.getByRole("button", { name: "AI 助手" });
    expect(trigger).toHaveAttribute("aria-expanded", "false");
    await userEvent.click(trigger);
    expect(screen.getByRole("dialog", { name: "AI 助手" })).toBeInTheDocument();
    expect(trigger).toHaveClass("assistant-trigger", "is-active");
    await userEvent.click(screen.getByRole("button", { name: "关闭 AI 助手" }));
    expect(screen.queryByRole("dialog", { name: "AI 助手" })).not.toBeInTheDocument();
  });
});

describe("the sidebar's sound toggle", () => {
  const toggle = () => screen.getByRole("button", { name: /^音效/ });

  it("saves the opposite setting and then switches the effect player", async () => {
    const setSetting = vi.spyOn(gateway, "setSetting");
    openAt("#/");
    expect(toggle()).toHaveAttribute("title", "关闭音效");
    expect(toggle()).toHaveClass("sound-toggle", "sound-toggle--on");

    await userEvent.click(toggle());
    expect(setSetting).toHaveBeenCalledWith("sound_enabled", "false", expect.any(Number));
    expect(effectPlayer.setEnabled).toHaveBeenCalledWith(false);
    expect(toggle()).toHaveAttribute("aria-pressed", "false");
    expect(toggle()).toHaveAttribute("title", "开启音效");
    expect(toggle()).not.toHaveClass("sound-toggle--on");
    expect(toggle()).toHaveTextContent("音效关闭");
  });

  it("reports a failed save and keeps the sound on", async () => {
    vi.spyOn(gateway, "setSetting").mockRejectedValue(new Error("数据库操作失败"));
    openAt("#/");
    await userEvent.click(toggle());
    expect(await screen.findByText("音效设置保存失败")).toBeInTheDocument();
    expect(uiStore.getState().toasts).toEqual([
      expect.objectContaining({ tone: "error", message: "音效设置保存失败" }),
    ]);
    expect(settingsStore.getState().settings.soundEnabled).toBe(true);
    expect(effectPlayer.setEnabled).not.toHaveBeenCalled();
    await act(async () => {});
    expect(toggle()).toHaveTextContent("音效开启");
  });
});
