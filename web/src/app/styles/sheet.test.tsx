import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fireEvent, render, screen } from "@testing-library/react";
import { act } from "react";
import { MemoryRouter } from "react-router-dom";
import { buildNewWord, type ReviewLog } from "../../model/records";
import { buildQuestion } from "../../practice/question";
import { gradeReview } from "../../practice/scheduler";
import { practiceStore, type PracticeSession } from "../../practice/session-store";
import { StudyPage } from "../../practice/study";
import { defaultSettings } from "../../settings/settings-model";
import { settingsStore } from "../../settings/settings-store";
import { wordBookStore } from "../../model/wordbook-store";
import { computeStatistics, StatsPage, statsStore, TodayPage } from "../../stats";
import { Button, EmptyState, LoadingState, Modal, ToastStack } from "../kit";
import type { ButtonSize, ButtonVariant } from "../kit";
import { uiStore } from "../ui-store";

// Every sheet file by its path from here, page areas included.
const files: Record<string, string> = Object.fromEntries(
  readdirSync(__dirname, { recursive: true, encoding: "utf8" })
    .filter((name) => name.endsWith(".css"))
    .map((name) => [`./${name}`, readFileSync(join(__dirname, name), "utf8")]),
);
const sheet = Object.values(files).join("\n");

/** Every class name that some selector of the sheet names. */
function classesWithRules(css: string): Set<string> {
  const withoutComments = css.replace(/\/\*[\s\S]*?\*\//g, "");
  return new Set(Array.from(withoutComments.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g), (m) => m[1]!));
}

// Modifiers composed from a value that has no look of its own get the block's look.
const plainModifiers = new Set([
  "btn--secondary",
  "btn--md",
  "btn--row",
  "toast--info",
  "feedback--correct",
]);

/** Every class some element of the document carries. */
function classesOnPage(): string[] {
  return Array.from(document.body.querySelectorAll("[class]")).flatMap((element) =>
    Array.from(element.classList),
  );
}

/** The classes among `used` that no rule of the sheet gives a look. */
function unstyled(used: Iterable<string>): string[] {
  const styled = classesWithRules(sheet);
  return [...new Set(used)].filter((name) => !styled.has(name) && !plainModifiers.has(name));
}

describe("the style sheet", () => {
  it("gives a look to every class the kit components put on the page", () => {
    const variants: ButtonVariant[] = ["primary", "secondary", "danger", "ghost", "row"];
    const sizes: ButtonSize[] = ["sm", "md", "lg"];
    act(() => {
      uiStore.getState().pushToast("info");
      uiStore.getState().pushToast("ok", "success");
      uiStore.getState().pushToast("bad", "error");
    });
    render(
      <>
        {variants.flatMap((variant) =>
          sizes.map((size) => (
            <Button key={variant + size} variant={variant} size={size} icon="plus">
              label
            </Button>
          )),
        )}
        <EmptyState title="empty" description="note">
          <Button>act</Button>
        </EmptyState>
        <LoadingState />
        <ToastStack />
        <Modal
          open
          wide
          title="title"
          subtitle="sub"
          onClose={() => {}}
          footer={<Button>ok</Button>}
        >
          body
        </Modal>
      </>,
    );

    const used = new Set(classesOnPage());

    expect(used.size).toBeGreaterThan(20);
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the study page puts on the page, in each of its views", async () => {
    const T = Date.UTC(2024, 4, 1, 8);
    const word = buildNewWord(
      {
        word: "it's on",
        meanings: ["开始了", "轮到了"],
        phonetic: "/ɪts ɒn/",
        exampleSentence: "The game is on.",
        notes: "口语",
        category: "短语",
      },
      T,
      "w_sheet",
    );
    const log = (answerText: string): ReviewLog => ({
      id: "log_sheet",
      wordId: word.id,
      result: "wrong",
      hintUsed: true,
      answerText,
      expectedAnswer: word.word,
      weightBefore: 3,
      weightAfter: 6.6,
      intervalBefore: 0,
      intervalAfter: 0,
      reviewedAt: T,
    });
    // A card with a shown letter, a hidden one, an apostrophe and a blank.
    const question = buildQuestion(word, { now: T, hintsEnabled: true, random: () => 0 });
    const views: Partial<PracticeSession>[] = [
      { mode: "dictation", phase: "wrong", lastApplication: gradeReview(word, "wrong", T) },
      { mode: "all", phase: "correct", lastLog: log(word.word) },
      { phase: "skipped" },
      { mode: "wrong", phase: "completed", error: null, sessionWordIds: [word.id] },
      { sessionWrongWords: [] },
      { error: "题目加载失败" },
    ];

    settingsStore.setState({
      settings: { ...defaultSettings, hintEnabled: false, autoNextQuestion: true },
    });
    practiceStore.getState().reset();
    act(() =>
      practiceStore.setState({
        mode: "all",
        phase: "answering",
        questionNumber: 1,
        currentWord: word,
        currentQuestion: question,
        answer: "it",
        hintUsed: true,
        error: "请先输入答案再提交。",
        lastLog: log("its on"),
        sessionWrongWords: [{ id: word.id, word: word.word }],
      }),
    );
    await act(async () => {
      render(
        <MemoryRouter
          initialEntries={["/study"]}
          future={{ v7_startTransition: true, v7_relativeSplatPath: true }}
        >
          <StudyPage />
        </MemoryRouter>,
      );
    });
    // The chooser with empty pools and no voice, then the sheet and each view after it.
    const used = classesOnPage();
    fireEvent.click(screen.getByRole("button", { name: "返回当前练习" }));
    used.push(...classesOnPage());
    for (const view of views) {
      act(() => practiceStore.setState(view));
      used.push(...classesOnPage());
    }
    act(() => practiceStore.getState().reset());
    settingsStore.setState({ settings: defaultSettings });

    for (const name of ["mode-option", "study-layout", "feedback--skipped", "summary-chip"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("gives a look to every class the Today and statistics pages put on the page", async () => {
    const now = Date.UTC(2024, 4, 1, 8);
    const book = ["apple", "olive"].map((text, i) =>
      buildNewWord({ word: text, meanings: ["义"] }, now - 86_400_000, `w_${i}`),
    );
    const answered = { ...book[0]!, lastReviewedAt: now - 3_600_000 };
    const logs: ReviewLog[] = (["correct", "wrong"] as const).map((result, i) => ({
      id: `log_${i}`,
      wordId: answered.id,
      result,
      hintUsed: false,
      answerText: "",
      expectedAnswer: answered.word,
      weightBefore: 3,
      weightAfter: 3,
      intervalBefore: 0,
      intervalAfter: 0,
      reviewedAt: now - 60_000 * (2 - i),
    }));
    const filled = computeStatistics([answered, book[1]!], logs, now, 20);
    const views = [
      { statistics: filled, loading: false, error: null },
      { statistics: computeStatistics([], [], now, 20), loading: false, error: null },
      { statistics: null, loading: true, error: null },
      { statistics: null, loading: false, error: "统计数据加载失败" },
    ];
    const refresh = async () => {};
    wordBookStore.setState({ words: book, load: async () => {} });

    const used: string[] = [];
    for (const page of [<TodayPage key="today" />, <StatsPage key="stats" />]) {
      act(() => statsStore.setState({ ...views[0]!, refresh }));
      const { unmount } = render(
        <MemoryRouter future={{ v7_startTransition: true, v7_relativeSplatPath: true }}>
          {page}
        </MemoryRouter>,
      );
      for (const view of views) {
        act(() => statsStore.setState(view));
        used.push(...classesOnPage());
      }
      unmount();
    }

    for (const name of ["hero__slip", "goal-bar", "retention-chart__area", "wrong-table__bar"]) {
      expect(used).toContain(name);
    }
    expect(unstyled(used)).toEqual([]);
  });

  it("defines every animation and custom property that its rules use", () => {
    const keyframes = new Set(Array.from(sheet.matchAll(/@keyframes\s+([\w-]+)/g), (m) => m[1]!));
    const animated = Array.from(sheet.matchAll(/animation:\s*([\w-]+)/g), (m) => m[1]!);
    const defined = new Set(Array.from(sheet.matchAll(/(--[\w-]+)\s*:/g), (m) => m[1]!));
    const referenced = Array.from(sheet.matchAll(/var\((--[\w-]+)/g), (m) => m[1]!);

    expect(animated.length).toBeGreaterThan(0);
    expect(animated.filter((name) => !keyframes.has(name))).toEqual([]);
    expect(referenced.filter((name) => !defined.has(name))).toEqual([]);
  });

  it("joins every file of the sheet through its entry", () => {
    const entry = files["./index.css"] ?? "";
    const imported = new Set(Array.from(entry.matchAll(/@import\s+"([^"]+)"/g), (m) => m[1]!));
    const parts = Object.keys(files).filter((name) => name !== "./index.css");

    expect(parts.filter((name) => !imported.has(name))).toEqual([]);
  });
});
