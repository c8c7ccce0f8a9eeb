import { act, render, screen } from "@testing-library/react";
import { fireEvent } from "@testing-library/react";
import { buildNewWord, type Word } from "../../shared/records";
import { speechService } from "../../sound/speech-service";
import { HeroSlip, pickSlipWord } from "./HeroSlip";

function word(id: string, text: string, fields: Partial<Word> = {}): Word {
  return { ...buildNewWord({ word: text, meanings: ["一", "二", "三", "四"] }, 0, id), ...fields };
}

const apple = word("w_1", "apple", {
  weight: 2.5,
  attemptCount: 7,
  lastResult: "correct_with_hint",
});
const pear = word("w_2", "pear");
const plum = word("w_3", "plum");

let stop: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers();
  stop = vi.spyOn(speechService, "stop").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const shownWord = () => screen.getByLabelText(/^[a-z ]+$/).getAttribute("aria-label");

describe("pickSlipWord", () => {
  it("avoids the excluded word unless it is the only one", () => {
    expect(pickSlipWord([], null)).toBeNull();
    expect(pickSlipWord([apple], "w_1")).toBe("w_1");
    for (const draw of [0, 0.5, 0.999]) {
      expect(pickSlipWord([apple, pear, plum], "w_2", () => draw)).not.toBe("w_2");
    }
    expect(pickSlipWord([apple, pear, plum], null, () => 0.999)).toBe("w_3");
  });
});

describe("HeroSlip", () => {
  it("shows a pending slip without words", () => {
    render(<HeroSlip words={[]} onRotate={() => {}} />);
    expect(screen.getByText("正在抽取词卡…")).toBeInTheDocument();
  });

  it("shows the word's position, meanings, letters and figures", () => {
    const words = [pear, apple];
    vi.spyOn(Math, "random").mockReturnValue(0.9); // picks the second word
    render(<HeroSlip words={words} onRotate={() => {}} />);
    expect(screen.getByText("No. 002")).toBeInTheDocument();
    expect(screen.getByText("一；二；三")).toBeInTheDocument();
    const type = screen.getByLabelText("apple");
    expect(type).toHaveClass("slip-type");
    expect(type).toHaveTextContent("apple▌");
    expect(screen.getByText("weight 2.50 · 7 次")).toBeInTheDocument();
    expect(screen.getByText("// hinted")).toBeInTheDocument();
  });

  it.each([
    ["twelve letters", "abcdefghijkl", "slip-type"],
    ["thirteen letters", "abcdefghijklm", "slip-type--compact"],
    ["nineteen characters with spaces", "make up for lost ti", "slip-type--tiny"],
  ])("sizes the typed word by its length: %s", (_name, text, sizeClass) => {
    render(<HeroSlip words={[word("w_9", text)]} onRotate={() => {}} />);
    const type = screen.getByLabelText(text);
    expect(type.className.split(" ").pop()).toBe(sizeClass);
    expect(type.querySelectorAll(".slip-space")).toHaveLength(text.split(" ").length - 1);
  });

  it("keeps a single word but still calls onRotate every 10 s", () => {
    const onRotate = vi.fn();
    render(<HeroSlip words={[apple]} onRotate={onRotate} />);
    act(() => vi.advanceTimersByTime(9_999));
    expect(onRotate).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(20_001));
    expect(onRotate).toHaveBeenCalledTimes(3);
    expect(shownWord()).toBe("apple");
    expect(stop).not.toHaveBeenCalled();
  });

  it("moves to another word at each tick and stops speech on every change and on leaving", () => {
    const onRotate = vi.fn();
    const { unmount } = render(<HeroSlip words={[apple, pear, plum]} onRotate={onRotate} />);
    for (let tick = 1; tick <= 5; tick += 1) {
      const before = shownWord();
      act(() => vi.advanceTimersByTime(10_000));
      expect(shownWord()).not.toBe(before);
      expect(stop).toHaveBeenCalledTimes(tick);
    }
    expect(onRotate).toHaveBeenCalledTimes(5);
    unmount();
    expect(stop).toHaveBeenCalledTimes(6);
  });

  it("keeps its word across a new list that still holds it, and leaves one that does not", () => {
    const { rerender } = render(<HeroSlip words={[apple]} onRotate={() => {}} />);
    rerender(<HeroSlip words={[pear, { ...apple, weight: 4 }]} onRotate={() => {}} />);
    expect(shownWord()).toBe("apple");
    expect(screen.getByText("No. 002")).toBeInTheDocument();
    rerender(<HeroSlip words={[pear]} onRotate={() => {}} />);
    expect(shownWord()).toBe("pear");
  });

  it("opens the word's card only when asked to offer it", () => {
    const onOpenWord = vi.fn();
    const { rerender } = render(<HeroSlip words={[apple]} onRotate={() => {}} />);
    expect(screen.queryByRole("button", { name: "打开 apple 的词卡" })).toBeNull();
    rerender(<HeroSlip words={[apple]} onRotate={() => {}} onOpenWord={onOpenWord} />);
    fireEvent.click(screen.getByRole("button", { name: "打开 apple 的词卡" }));
    expect(onOpenWord).toHaveBeenCalledWith("w_1");
  });
});
