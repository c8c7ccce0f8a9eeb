import { gateway } from "../shared/gateway";
import { defaultSettings } from "./settings-model";
import { settingsStore } from "./settings-store";

vi.mock("../shared/gateway", () => ({
  gateway: { getSettings: vi.fn(), setSetting: vi.fn() },
}));

const getSettings = vi.mocked(gateway.getSettings);
const setSetting = vi.mocked(gateway.setSetting);

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2024-05-01T08:00:00Z") });
  getSettings.mockReset();
  setSetting.mockReset();
  settingsStore.setState({ settings: { ...defaultSettings }, loaded: false });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("settingsStore load and hydrate", () => {
  it("load reads the stored map through the parser and marks the store loaded", async () => {
    getSettings.mockResolvedValue({ sound_volume: "1.5", daily_goal: "12", seed_imported: "true" });
    await settingsStore.getState().load();
    const { settings, loaded } = settingsStore.getState();
    expect(loaded).toBe(true);
    expect(settings).toEqual({ ...defaultSettings, soundVolume: 1, dailyGoal: 12 });
  });

  it("a failed load passes the error on and leaves the state as it was", async () => {
    settingsStore.setState({ settings: { ...defaultSettings, dailyGoal: 7 } });
    getSettings.mockRejectedValue(new Error("数据库操作失败"));
    await expect(settingsStore.getState().load()).rejects.toThrow("数据库操作失败");
    expect(settingsStore.getState().settings.dailyGoal).toBe(7);
    expect(settingsStore.getState().loaded).toBe(false);
  });

  it("hydrate takes a map without asking the back end", () => {
    settingsStore.getState().hydrate({ speech_accent: "gb" });
    expect(getSettings).not.toHaveBeenCalled();
    expect(settingsStore.getState()).toMatchObject({
      loaded: true,
      settings: { ...defaultSettings, speechAccent: "gb" },
    });
  });
});

describe("settingsStore update", () => {
  it("shows the change before any write ends and writes its text with the current time", async () => {
    let finishWrite = () => {};
    setSetting.mockReturnValue(new Promise<void>((resolve) => (finishWrite = resolve)));
    const done = settingsStore.getState().update({ soundVolume: 0.7 });
    expect(settingsStore.getState().settings.soundVolume).toBe(0.7);
    expect(setSetting).toHaveBeenCalledWith(
      "sound_volume",
      "0.7",
      Date.parse("2024-05-01T08:00:00Z"),
    );
    finishWrite();
    await done;
    expect(settingsStore.getState().settings.soundVolume).toBe(0.7);
    expect(getSettings).not.toHaveBeenCalled();
  });

  it("writes every named field, also an unchanged one, with one time stamp and no clamp", async () => {
    setSetting.mockResolvedValue(undefined);
    await settingsStore.getState().update({ hintEnabled: true, speechRate: 3, dailyGoal: 0 });
    expect(setSetting.mock.calls).toEqual([
      ["hint_enabled", "true", Date.now()],
      ["speech_rate", "3", Date.now()],
      ["daily_goal", "0", Date.now()],
    ]);
    expect(settingsStore.getState().settings).toMatchObject({ speechRate: 3, dailyGoal: 0 });
  });

  it("a failed write restores the whole previous object and passes the first error on", async () => {
    const before = { ...defaultSettings, dailyGoal: 9 };
    settingsStore.setState({ settings: before });
    setSetting.mockImplementation(async (key) => {
      if (key === "sound_enabled") throw new Error("数据库操作失败");
    });
    await expect(
      settingsStore.getState().update({ soundVolume: 0.2, soundEnabled: false }),
    ).rejects.toThrow("数据库操作失败");
    expect(setSetting).toHaveBeenCalledTimes(2);
    expect(settingsStore.getState().settings).toEqual(before);
  });

  it("a failed first update also drops an overlapping second one from the page", async () => {
    const writes: Array<{ key: string; settle: (ok: boolean) => void }> = [];
    setSetting.mockImplementation(
      (key) =>
        new Promise<void>((resolve, reject) =>
          writes.push({ key, settle: (ok) => (ok ? resolve() : reject(new Error("失败"))) }),
        ),
    );
    const first = settingsStore.getState().update({ soundVolume: 0.2 });
    const second = settingsStore.getState().update({ dailyGoal: 40 });
    expect(settingsStore.getState().settings).toMatchObject({ soundVolume: 0.2, dailyGoal: 40 });
    writes[1]!.settle(true);
    await second;
    writes[0]!.settle(false);
    await expect(first).rejects.toThrow("失败");
    expect(settingsStore.getState().settings).toEqual(defaultSettings);
  });
});
