import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { gateway } from "../shared/gateway";
import { uiStore } from "../shared/ui-store";
import { defaultSettings } from "../settings/settings-model";
import { settingsStore } from "../settings/settings-store";
import { ambientPlayer } from "./ambient-player";
import { AmbientButton } from "./AmbientButton";
import { AmbientPicker } from "./AmbientPicker";

const settle = () => act(async () => {});
const slider = () => screen.getByRole("slider", { name: "环境音音量" });

beforeEach(() => {
  localStorage.clear();
  settingsStore.setState({ settings: { ...defaultSettings, ambientVolume: 0.5 }, loaded: true });
  uiStore.setState({ toasts: [] });
  vi.spyOn(ambientPlayer, "sync").mockImplementation(() => {});
  vi.spyOn(ambientPlayer, "setVolume").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("AmbientPicker", () => {
  it("switches the player at once with the slider's volume, then saves the loop", async () => {
    const setSetting = vi.spyOn(gateway, "setSetting");
    render(<AmbientPicker />);
    const options = within(screen.getByRole("group", { name: "环境音选择" })).getAllByRole(
      "button",
    );
    expect(options.map((button) => button.getAttribute("aria-label"))).toEqual([
      "关闭环境音",
      ...["雨声", "咖啡馆", "壁炉", "鸟鸣", "夏夜虫鸣", "风声"].map((l) => `环境音：${l}`),
    ]);
    expect(screen.getByRole("button", { name: "关闭环境音" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    expect(screen.getByText("环境音已关闭")).toBeInTheDocument();

    fireEvent.change(slider(), { target: { value: "0.3" } });
    expect(ambientPlayer.setVolume).toHaveBeenLastCalledWith(0.3);
    fireEvent.click(screen.getByRole("button", { name: "环境音：鸟鸣" }));
    expect(ambientPlayer.sync).toHaveBeenCalledWith("birds", 0.3);
    await settle();
    expect(setSetting).toHaveBeenCalledWith("ambient_sound", "birds", expect.any(Number));
    expect(screen.getByRole("button", { name: "环境音：鸟鸣" })).toHaveClass("is-active");
    expect(screen.getByText("正在播放：鸟鸣 · BIRDS")).toBeInTheDocument();
  });

  it("saves the volume once on release, and not within 0.001 of the stored one", async () => {
    const setSetting = vi.spyOn(gateway, "setSetting");
    render(<AmbientPicker />);
    fireEvent.change(slider(), { target: { value: "0.5004" } });
    fireEvent.pointerUp(slider());
    fireEvent.keyUp(slider());
    await settle();
    expect(setSetting).not.toHaveBeenCalled();

    fireEvent.change(slider(), { target: { value: "0.65" } });
    expect(screen.getByText("65%")).toBeInTheDocument();
    fireEvent.pointerUp(slider());
    fireEvent.blur(slider());
    await settle();
    expect(setSetting).toHaveBeenCalledExactlyOnceWith(
      "ambient_volume",
      "0.65",
      expect.any(Number),
    );
  });

  it("reports a failed save with its own text when the error has none", async () => {
    vi.spyOn(gateway, "setSetting").mockRejectedValue(new Error(""));
    render(<AmbientPicker />);
    fireEvent.click(screen.getByRole("button", { name: "环境音：风声" }));
    await settle();
    expect(uiStore.getState().toasts).toEqual([
      expect.objectContaining({ tone: "error", message: "环境音设置保存失败" }),
    ]);
    expect(settingsStore.getState().settings.ambientSound).toBe("off");
  });
});

describe("AmbientButton", () => {
  it("names the chosen loop and opens the picker in a dialog", async () => {
    render(<AmbientButton />);
    const button = screen.getByRole("button", { name: "环境音" });
    expect(button).toHaveAttribute("title", "选择环境音");
    expect(button).not.toHaveClass("sound-toggle--on");

    fireEvent.click(button);
    const dialog = screen.getByRole("dialog", { name: "环境音" });
    fireEvent.click(within(dialog).getByRole("button", { name: "环境音：雨声" }));
    await settle();
    const named = screen.getByRole("button", { name: "环境音 · 雨声" });
    expect(named).toHaveAttribute("title", "环境音：雨声");
    expect(named).toHaveClass("sound-toggle--on");
  });
});
