import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { dayMs } from "../../shared/records";
import { wordBookStore } from "../../wordbook/wordbook-store";
import { defaultSettings } from "../../settings/settings-model";
import { settingsStore } from "../../settings/settings-store";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../shared/testing/fakeBridge";
import { statsStore } from "../stats-store";
import { log, openPage, settle, storeBook, word } from "../test-support";

vi.mock("../../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../shared/gateway")>();
  return { ...actual, gateway: new actual.DesktopGateway() };
});

const now = new Date(2024, 4, 10, 12).getTime();
const created = now - 30 * dayMs;
const later = now + 3 * dayMs;
const initialStats = statsStore.getState();
const initialBook = wordBookStore.getState();

let bridge: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers({ now, toFake: ["Date"] });
  bridge = installFakeBridge();
  statsStore.setState(initialStats, true);
  wordBookStore.setState(initialBook, true);
  settingsStore.setState({ settings: { ...defaultSettings, dailyGoal: 20 } });
});

afterEach(() => {
  cleanup();
  removeFakeBridge();
  vi.useRealTimers();
});

/** The four cards of the day's strip: label → [value with unit, note]. */
function dayCards() {
  const strip = screen.getByRole("region", { name: "今日数据" });
  return Object.fromEntries(
    Array.from(strip.querySelectorAll(".stat-card"), (card) => [
      card.querySelector(".stat-card__label")?.textContent,
      [
        card.querySelector(".stat-card__value")?.textContent,
        card.querySelector(".stat-card__note")?.textContent,
      ],
    ]),
  );
}

const reviewButton = () => screen.getByRole("button", { name: /^复习到期/ });

describe("TodayPage", () => {
  it.each([
    [7, "35%", "再做 13 题完成今日目标。"],
    [25, "100%", "今日目标已完成，纸张可以收起来了。"],
  ])("with goal 20 and %d answers today shows %s and its line", async (attempts, shown, line) => {
    const apple = word("w_a", "apple", created, { nextReviewAt: later });
    const logs = Array.from({ length: attempts }, (_, i) =>
      log(i < 2 ? "wrong" : "correct", now - (attempts - i) * 60_000),
    );
    await storeBook([apple], [...logs, log("skipped", now - 1000), log("correct", now - dayMs)]);
    await openPage("/");

    const bar = screen.getByRole("progressbar");
    expect(bar).toHaveAttribute("aria-valuenow", shown.replace("%", ""));
    const meta = document.querySelector(".goal-meta")!;
    expect(meta).toHaveTextContent(line);
    expect(within(meta as HTMLElement).getByText(shown)).toBeInTheDocument();
    expect(document.querySelector(".dashboard .panel__count")).toHaveTextContent(
      `${attempts} / 20`,
    );
    expect(dayCards()).toEqual({
      今日练习: [`${attempts}题`, "目标 20 题"],
      今日正确率: [
        `${Math.round(((attempts - 2) / attempts) * 100)}%${attempts - 2} 对`,
        "2 道待巩固",
      ],
      待复习: ["0词", "共 1 个词条"],
      当前连击: [`${attempts - 2}连对`, "跨题目累计"],
    });
    // Two days with answers in a row.
    expect(document.querySelector(".page-head__meta .meta-chip")).toHaveTextContent("连续 2 天");
  });

  it("follows a changed goal at once, before the next refresh", async () => {
    await storeBook([word("w_a", "apple", created)], [log("correct", now - 1000)]);
    await openPage("/");
    act(() => settingsStore.setState({ settings: { ...defaultSettings, dailyGoal: 4 } }));
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "25");
    expect(document.querySelector(".goal-meta")).toHaveTextContent("再做 3 题完成今日目标。");
  });

  it("disables the review button while nothing is due, and counts due words on it", async () => {
    await storeBook([word("w_a", "apple", created, { nextReviewAt: later })]);
    await openPage("/");
    expect(reviewButton()).toBeDisabled();
    expect(reviewButton().textContent).toBe("复习到期 ");
    expect(document.querySelectorAll(".page-head__meta .meta-chip")[1]).toHaveTextContent(
      "待复习 0",
    );
    cleanup();

    await storeBook([word("w_b", "bean", created), word("w_c", "corn", created)]);
    await openPage("/");
    expect(reviewButton()).toBeEnabled();
    expect(reviewButton().textContent).toBe("复习到期 · 2");
    fireEvent.click(reviewButton());
    await settle();
    expect(screen.getByTestId("elsewhere")).toHaveTextContent("/study?mode=due");
  });

  it("lists the four most wrong words, ranked, and links to the statistics", async () => {
    const texts = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot"];
    const words = texts.map((text) => word(`w_${text}`, text, created));
    // alpha 6 wrong answers, bravo 5, … foxtrot 1.
    const logs = texts.flatMap((text, i) =>
      Array.from({ length: 6 - i }, (_, n) =>
        log("wrong", now - (i * 10 + n + 1) * 60_000, `w_${text}`),
      ),
    );
    await storeBook(words, logs);
    await openPage("/");

    const items = Array.from(document.querySelectorAll(".wrong-list li"), (li) => li.textContent);
    expect(items).toEqual([
      "01alpha6 次答错",
      "02bravo5 次答错",
      "03charlie4 次答错",
      "04delta3 次答错",
    ]);
    fireEvent.click(screen.getByRole("link", { name: /全部统计/ }));
    await settle();
    expect(screen.getByRole("heading", { name: "统计" })).toBeInTheDocument();
  });

  it("shows the empty book's panel instead of the hero, and still the cards and panels", async () => {
    await openPage("/");
    expect(screen.getByRole("heading", { name: "词库还是空的" })).toBeInTheDocument();
    expect(document.querySelector(".hero")).toBeNull();
    expect(Object.keys(dayCards())).toEqual(["今日练习", "今日正确率", "待复习", "当前连击"]);
    expect(screen.getByRole("heading", { name: "今日进度" })).toBeInTheDocument();
    expect(
      screen.getByText("还没有错题记录。开始练习后，这里会列出最需要巩固的词条。"),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "恢复初始词库" }));
    await settle();
    expect(screen.getByTestId("elsewhere")).toHaveTextContent("/settings");
  });

  it("shows the hero with a motto and the slip of a word from the book", async () => {
    await storeBook([word("w_a", "apple", created)]);
    await openPage("/");
    expect(document.querySelectorAll(".hero__title-line")).toHaveLength(2);
    expect(screen.getByLabelText("apple")).toHaveClass("slip-type");
    fireEvent.click(screen.getByRole("button", { name: "打开 apple 的词卡" }));
    await settle();
    expect(screen.getByTestId("elsewhere")).toHaveTextContent("/card/w_a");
  });

  it("shows the loading state, then on failure the empty state that reloads", async () => {
    let release: () => void = () => {};
    bridge.on(
      "list_review_logs",
      () => new Promise<never>((_, reject) => (release = () => reject("坏了"))),
    );
    await openPage("/");
    expect(screen.getByRole("status")).toHaveTextContent("正在翻到今日这一页…");

    release();
    await settle();
    expect(screen.getByRole("heading", { name: "还没有读到数据" })).toBeInTheDocument();
    expect(screen.getByText("词库或数据库暂时不可用，请稍后重试。")).toBeInTheDocument();

    bridge.on("list_review_logs", () => []);
    fireEvent.click(screen.getByRole("button", { name: "重新加载" }));
    await settle();
    expect(screen.getByRole("heading", { name: "今日书桌" })).toBeInTheDocument();
  });
});
