import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { Modal } from "./Modal";

// jsdom lays nothing out; count an element as laid out unless it sits under [hidden].
let layoutEverything = true;
beforeAll(() => {
  vi.spyOn(Element.prototype, "getClientRects").mockImplementation(function (this: Element) {
    const laidOut = layoutEverything && !this.closest("[hidden]");
    return (laidOut ? [new DOMRect(0, 0, 10, 10)] : []) as unknown as DOMRectList;
  });
});

beforeEach(() => {
  vi.useFakeTimers();
  layoutEverything = true;
  document.body.style.overflow = "";
});

afterEach(() => {
  vi.useRealTimers();
});

/** A page with a button that opens a dialog holding `content`. */
function Page({ label = "打开", content }: { label?: string; content?: ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>{label}</button>
      <Modal open={open} title={`${label}的对话框`} onClose={() => setOpen(false)}>
        {content}
      </Modal>
    </>
  );
}

function openWith(content?: ReactNode) {
  render(<Page content={content} />);
  const opener = screen.getByRole("button", { name: "打开" });
  opener.focus();
  fireEvent.click(opener);
  return { opener, dialog: screen.getByRole("dialog") };
}

const tab = (shiftKey = false) =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab", shiftKey });

describe("Modal", () => {
  it("renders nothing while closed and the dialog's parts into the body while open", () => {
    const onClose = vi.fn();
    const { container, rerender } = render(<Modal open={false} title="导入" onClose={onClose} />);
    expect(document.querySelector(".modal-backdrop")).toBeNull();

    rerender(
      <Modal
        open
        wide
        title="导入"
        subtitle="选择文件"
        onClose={onClose}
        footer={<span>脚注</span>}
      >
        正文
      </Modal>,
    );
    const dialog = screen.getByRole("dialog", { name: "导入" });
    expect(container).not.toContainElement(dialog);
    expect(dialog.parentElement).toHaveClass("modal-backdrop");
    expect(dialog).toHaveClass("modal", "modal--wide");
    expect(dialog).toHaveAttribute("aria-modal", "true");
    expect(dialog).toHaveAttribute("tabindex", "-1");
    expect(dialog.querySelector(".modal__head")).toHaveTextContent(
      "QUILLPAD · DOCUMENT导入选择文件",
    );
    expect(dialog.querySelector(".modal__subtitle")).toHaveTextContent("选择文件");
    expect(dialog.querySelector(".modal__body")).toHaveTextContent("正文");
    expect(dialog.querySelector(".modal__foot")).toHaveTextContent("脚注");

    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onClose).toHaveBeenCalledTimes(1);

    rerender(<Modal open title="导入" onClose={onClose} />);
    expect(screen.getByRole("dialog")).not.toHaveClass("modal--wide");
    expect(document.querySelector(".modal__subtitle")).toBeNull();
    expect(document.querySelector(".modal__foot")).toBeNull();
  });

  it("closes on Escape without the key reaching window handlers, calling the latest onClose", () => {
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = render(<Modal open title="t" onClose={first} />);
    rerender(<Modal open title="t" onClose={latest} />);

    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(latest).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(windowKeys).not.toHaveBeenCalled();

    fireEvent.keyDown(document.body, { key: "a" });
    expect(windowKeys).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", windowKeys);
  });

  it("closes on a press that starts on the backdrop, not on one that starts in the dialog", () => {
    const onClose = vi.fn();
    render(<Modal open title="t" onClose={onClose} />);
    const dialog = screen.getByRole("dialog");
    const backdrop = dialog.parentElement!;

    fireEvent.mouseDown(dialog);
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.mouseDown(backdrop);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps focus on the close button when it is the only focusable element", () => {
    openWith();
    const close = screen.getByRole("button", { name: "关闭" });
    close.focus();
    expect(tab()).toBe(false);
    expect(close).toHaveFocus();
    expect(tab(true)).toBe(false);
    expect(close).toHaveFocus();
  });

  it("wraps Tab around the laid-out, enabled elements and pulls escaped focus back", () => {
    const { opener } = openWith(
      <>
        <input aria-label="单词" />
        <a href="#/words">词库</a>
        <span tabIndex={-1}>跳过</span>
        <div hidden>
          <button>隐藏</button>
        </div>
        <button disabled>不可用</button>
      </>,
    );
    const close = screen.getByRole("button", { name: "关闭" });
    const input = screen.getByRole("textbox", { name: "单词" });
    const link = screen.getByRole("link", { name: "词库" });

    link.focus();
    expect(tab()).toBe(false);
    expect(close).toHaveFocus();

    expect(tab(true)).toBe(false);
    expect(link).toHaveFocus();

    input.focus();
    expect(tab()).toBe(true); // the browser moves on by itself
    expect(input).toHaveFocus();

    opener.focus(); // focus escaped the dialog
    expect(tab()).toBe(false);
    expect(close).toHaveFocus();
    opener.focus();
    expect(tab(true)).toBe(false);
    expect(link).toHaveFocus();
  });

  it("keeps focus on the dialog itself when nothing inside is laid out", () => {
    const { dialog } = openWith();
    layoutEverything = false;
    screen.getByRole("button", { name: "关闭" }).focus();
    expect(tab()).toBe(false);
    expect(dialog).toHaveFocus();
  });

  it("focuses the data-autofocus element 30 ms after opening, else the dialog", () => {
    openWith(<input aria-label="单词" data-autofocus />);
    act(() => vi.advanceTimersByTime(29));
    expect(screen.getByRole("button", { name: "打开" })).toHaveFocus();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("textbox", { name: "单词" })).toHaveFocus();
  });

  it("focuses the dialog itself when nothing is marked for autofocus", () => {
    const { dialog } = openWith(<input aria-label="单词" />);
    act(() => vi.advanceTimersByTime(30));
    expect(dialog).toHaveFocus();
  });

  it("locks page scrolling while open, then restores it and returns focus to the opener", () => {
    document.body.style.overflow = "auto";
    const { opener } = openWith();
    expect(document.body.style.overflow).toBe("hidden");
    act(() => vi.advanceTimersByTime(30));
    expect(screen.getByRole("dialog")).toHaveFocus();

    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.body.style.overflow).toBe("auto");
    expect(opener).toHaveFocus();
  });

  it("cancels the pending autofocus when closed, so a quick reopen waits its own 30 ms", () => {
    const { opener } = openWith(<input aria-label="单词" data-autofocus />);
    act(() => vi.advanceTimersByTime(10));
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(opener).toHaveFocus();
    act(() => vi.advanceTimersByTime(10));
    fireEvent.click(opener);
    act(() => vi.advanceTimersByTime(10)); // 30 ms after the first opening
    expect(opener).toHaveFocus();
    act(() => vi.advanceTimersByTime(20));
    expect(screen.getByRole("textbox", { name: "单词" })).toHaveFocus();
  });

  it("restores, for two dialogs opened one after another, the overflow each found", () => {
    render(
      <>
        <Page label="甲" />
        <Page label="乙" content={null} />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "甲" }));
    fireEvent.click(screen.getByRole("button", { name: "乙" }));
    expect(screen.getAllByRole("dialog")).toHaveLength(2);

    const [, closeSecond] = screen.getAllByRole("button", { name: "关闭" });
    fireEvent.click(closeSecond!);
    expect(document.body.style.overflow).toBe("hidden");
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(document.body.style.overflow).toBe("");
  });

  it("stops listening once removed", () => {
    const onClose = vi.fn();
    const { unmount } = render(<Modal open title="t" onClose={onClose} />);
    unmount();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    expect(document.body.style.overflow).toBe("");
  });
});
