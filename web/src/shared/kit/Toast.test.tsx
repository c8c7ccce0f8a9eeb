import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { uiStore } from "../ui-store";
import { iconPaths } from "./icons";
import { ToastStack } from "./Toast";

beforeEach(() => {
  vi.useFakeTimers();
  uiStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.useRealTimers();
});

const messages = () => screen.queryAllByRole("status").map((el) => el.textContent);

describe("ToastStack", () => {
  it("shows every notice with its tone and removes each 4600 ms after it appeared", () => {
    render(<ToastStack />);
    act(() => uiStore.getState().pushToast("已保存", "success"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => uiStore.getState().pushToast("保存失败", "error"));
    act(() => uiStore.getState().pushToast("提示"));

    const stack = document.querySelector(".toast-stack");
    expect(stack).toHaveAttribute("aria-live", "polite");
    expect(Array.from(stack!.children).map((el) => el.className)).toEqual([
      "toast toast--success",
      "toast toast--error",
      "toast toast--info",
    ]);
    expect(messages()).toEqual(["已保存", "保存失败", "提示"]);
    const iconPath = (index: number) =>
      stack!.children[index]!.querySelector(".toast__icon path")?.getAttribute("d");
    expect([iconPath(0), iconPath(1), iconPath(2)]).toEqual([
      iconPaths.check[0],
      iconPaths.x[0],
      iconPaths.hint[0],
    ]);

    act(() => vi.advanceTimersByTime(3599));
    expect(messages()).toHaveLength(3);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual(["保存失败", "提示"]);
    act(() => vi.advanceTimersByTime(999));
    expect(messages()).toHaveLength(2);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual([]);
  });

  it("keeps a notice closed by hand gone, and its cancelled timer dismisses nothing", () => {
    render(<ToastStack />);
    act(() => uiStore.getState().pushToast("第一条"));
    const [first] = screen.getAllByRole("status");
    fireEvent.click(within(first!).getByRole("button", { name: "关闭提示" }));
    expect(messages()).toEqual([]);

    const dismiss = vi.spyOn(uiStore.getState(), "dismissToast");
    act(() => vi.advanceTimersByTime(2000));
    act(() => uiStore.getState().pushToast("第二条"));
    const secondId = uiStore.getState().toasts[0]!.id;
    // The first notice's 4600 ms run out here.
    act(() => vi.advanceTimersByTime(2600));
    expect(dismiss).not.toHaveBeenCalled();
    expect(messages()).toEqual(["第二条"]);
    act(() => vi.advanceTimersByTime(2000));
    expect(dismiss).toHaveBeenCalledExactlyOnceWith(secondId);
    expect(messages()).toEqual([]);
  });
});
