import { act, renderHook } from "@testing-library/react";
import { useDayRollover } from "./use-day-rollover";

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2024, 4, 1, 23, 59, 0) });
});

afterEach(() => {
  vi.useRealTimers();
  setVisibility("visible");
});

describe("useDayRollover", () => {
  it("runs on mount and again one second after each local midnight", () => {
    const callback = vi.fn();
    renderHook(() => useDayRollover(callback));
    expect(callback).toHaveBeenCalledTimes(1);

    act(() => vi.advanceTimersByTime(60_000)); // 00:00:00 of the next day
    expect(callback).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(1_000)); // 00:00:01
    expect(callback).toHaveBeenCalledTimes(2);

    act(() => vi.advanceTimersByTime(24 * 3_600_000));
    expect(callback).toHaveBeenCalledTimes(3);
  });

  it("runs when the page becomes visible, and stops everything on unmount", () => {
    const callback = vi.fn();
    const { unmount } = renderHook(() => useDayRollover(callback));
    act(() => setVisibility("hidden"));
    expect(callback).toHaveBeenCalledTimes(1);
    act(() => setVisibility("visible"));
    expect(callback).toHaveBeenCalledTimes(2);

    unmount();
    act(() => {
      setVisibility("visible");
      vi.advanceTimersByTime(2 * 24 * 3_600_000);
    });
    expect(callback).toHaveBeenCalledTimes(2);
  });
});
