import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { dayMs } from "../../shared/records";
import { defaultSettings } from "../../settings/settings-model";
import { settingsStore } from "../../settings/settings-store";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../shared/testing/fakeBridge";
import { statsStore } from "../stats-store";
import { log, openPage, settle, storeBook, word } from "../test-support";
import { RetentionChart } from "./charts";
import { areaPath, curvePoints, linePath, retentionY } from "./chart-geometry";

vi.mock("../../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../shared/gateway")>();
  return { ...actual, gateway: new actual.DesktopGateway() };
});

const now = new Date(2024, 4, 10, 12).getTime();
const created = now - 30 * dayMs;
const initialStats = statsStore.getState();
const onDay = (offset: number, minute = 0) => new Date(2024, 4, 10 + offset, 9, minute).getTime();

let bridge: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers({ now, toFake: ["Date"] });
  bridge = installFakeBridge();
  statsStore.setState(initialStats, true);
  settingsStore.setState({ settings: { ...defaultSettings, dailyGoal: 8 } });
});

afterEach(() => {
  cleanup();
  removeFakeBridge();
  vi.useRealTimers();
});

const styleOf = (element: Element | null | undefined) => element?.getAttribute("style") ?? "";

describe("retention chart geometry", () => {
  it.each([
    [100, 24],
    [0, 176],
    [50, 100],
    [140, 24],
    [-5, 176],
  ])("draws retention %d at y %d", (retention, y) => {
    expect(retentionY(retention)).toBe(y);
  });

  it("spreads the points between the margins and closes the area only for two or more", () => {
    const two = curvePoints([100, 0]);
    expect(two).toEqual([
      { x: 26, y: 24 },
      { x: 614, y: 176 },
    ]);
    expect(linePath(two)).toBe("M26.0,24.0 L614.0,176.0");
    expect(areaPath(two)).toBe("M26.0,24.0 L614.0,176.0 L614.0,176.0 L26.0,176.0 Z");
    expect(curvePoints([80, 60, 40]).map((point) => point.x)).toEqual([26, 320, 614]);
  });

  it("draws a single point at x 320 without an area", () => {
    render(<RetentionChart curve={[{ dayKey: "2024-05-10", label: "今天", retention: 100 }]} />);
    const chart = screen.getByRole("img", { name: "未来七天记忆保持率曲线" });
    expect(chart).toHaveAttribute("viewBox", "0 0 640 200");
    expect(chart).toHaveAttribute("preserveAspectRatio", "none");
    const dots = chart.querySelectorAll(".retention-chart__dot");
    expect(Array.from(dots, (dot) => [dot.getAttribute("cx"), dot.getAttribute("cy")])).toEqual([
      ["320", "24"],
    ]);
    expect(chart.querySelector(".retention-chart__area")).toBeNull();
    expect(chart.querySelector(".retention-chart__line")).toHaveAttribute("d", "M320.0,24.0");
    expect(
      Array.from(chart.querySelectorAll(".retention-chart__grid"), (l) => l.getAttribute("y1")),
    ).toEqual(["138", "100", "62", "24"]);
    expect(screen.getByText("今天").parentElement).toHaveTextContent("今天100%");
  });
});

describe("StatsPage", () => {
  it("draws the ledger: cards, stacked bars, goal ring, forecast, curve and trouble list", async () => {
    const apple = word("w_a", "apple", created, { repetitions: 3 });
    const pear = word("w_p", "pear", created, {
      lastReviewedAt: now - dayMs,
      stabilityDays: 2,
      nextReviewAt: now + dayMs,
    });
    const logs = [
      // Two days ago the busiest day: 100 answers. Yesterday one. Today three right, one wrong.
      ...Array.from({ length: 100 }, (_, i) => log("correct", onDay(-2) + i * 1000, "w_p")),
      log("wrong", onDay(-1), "w_p"),
      log("correct", onDay(0, 1)),
      log("wrong", onDay(0, 2)),
      log("correct_with_hint", onDay(0, 3)),
      log("correct", onDay(0, 4)),
      log("skipped", onDay(0, 5)),
    ];
    await storeBook([apple, pear], logs);
    await openPage("/stats");

    const cards = Array.from(document.querySelectorAll(".stat-strip--six .stat-card"), (card) =>
      Array.from(card.children, (child) => child.textContent).join("|"),
    );
    expect(cards).toEqual([
      "总词条|2词|已掌握 1",
      "累计答题|105次|不含跳过",
      "累计正确率|98%103 对|全部历史",
      "今日答题|4题|正确率 75%",
      "待复习|1词|已到复习时间",
      "连续学习|3天|今日 已打卡",
    ]);
    expect(document.querySelector(".page-head__meta")).toHaveTextContent("连续学习 3 天");

    const columns = Array.from(document.querySelectorAll(".bar-chart__column"));
    expect(columns.map((c) => c.querySelector(".bar-chart__label")?.textContent)).toEqual([
      "5/4",
      "5/5",
      "5/6",
      "5/7",
      "5/8",
      "5/9",
      "5/10",
    ]);
    const bar = (i: number) => columns[i]!.querySelector(".bar-chart__bar");
    expect(columns.map((c) => c.querySelector(".bar-chart__total")?.textContent)).toEqual([
      "",
      "",
      "",
      "",
      "100",
      "1",
      "4",
    ]);
    expect(styleOf(bar(0))).toContain("height: 2%");
    expect(styleOf(bar(4))).toContain("height: 100%");
    expect(styleOf(bar(5))).toContain("height: 8%");
    expect(styleOf(bar(6)?.querySelector(".bar-chart__correct"))).toContain("height: 75%");
    expect(styleOf(bar(6)?.querySelector(".bar-chart__wrong"))).toContain("height: 25%");
    expect(styleOf(bar(5)?.querySelector(".bar-chart__wrong"))).toContain("height: 100%");

    const ring = document.querySelector(".goal-ring");
    expect(styleOf(ring)).toContain("--progress: 50%");
    expect(ring).toHaveTextContent("50%4 / 8");
    expect(document.querySelector(".goal-detail__rows")).toHaveTextContent(
      "答对3答错1涉及词条1当前连击2",
    );

    const forecast = Array.from(document.querySelectorAll(".forecast-chart__bar"));
    expect(forecast.map((b) => b.getAttribute("title"))).toEqual([
      "今天：1 个到期",
      "5/11：1 个到期",
      "5/12：0 个到期",
      "5/13：0 个到期",
      "5/14：0 个到期",
      "5/15：0 个到期",
      "5/16：0 个到期",
    ]);
    expect(styleOf(forecast[0])).toContain("height: 100%");
    expect(styleOf(forecast[2])).toContain("height: 2%");

    expect(document.querySelectorAll(".retention-chart__dot")).toHaveLength(7);
    expect(document.querySelector(".retention-chart__area")).not.toBeNull();
    const average = document.querySelectorAll(".chart-panel .panel__count")[1]!.textContent;
    expect(average).toMatch(/^未来平均 \d+%$/);

    expect(document.querySelector(".wrong-table")).toHaveTextContent("01apple1 次02pear1 次");
    expect(screen.getByText("TOP 2")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "只练这些错题" }));
    await settle();
    expect(screen.getByTestId("elsewhere")).toHaveTextContent("/study?mode=wrong");
  });

  it("keeps at most five trouble words; without any shows TOP 0 and no practice button", async () => {
    const texts = ["a", "b", "c", "d", "e", "f"];
    await storeBook(
      texts.map((text) => word(`w_${text}`, text, created)),
      texts.map((text) => log("wrong", now - 60_000, `w_${text}`)),
    );
    await openPage("/stats");
    expect(document.querySelectorAll(".wrong-table li")).toHaveLength(5);
    expect(screen.getByText("TOP 5")).toBeInTheDocument();
    cleanup();

    bridge.on("list_review_logs", () => []);
    await openPage("/stats");
    expect(screen.getByText("TOP 0")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "只练这些错题" })).toBeNull();
    expect(screen.getByText("还没有答错记录。保持下去，账本会一直干净。")).toBeInTheDocument();
    // No word was ever reviewed: no curve.
    expect(
      screen.getByText("还没有复习过的词条，完成几次练习后就能看到保持率曲线。"),
    ).toBeInTheDocument();
    expect(screen.getByText("未来平均 0%")).toBeInTheDocument();
  });

  it("shows the loading state, then the store's error under 统计加载失败", async () => {
    let fail: () => void = () => {};
    bridge.on(
      "list_groups",
      () => new Promise<never>((_, reject) => (fail = () => reject("磁盘已满"))),
    );
    await openPage("/stats");
    expect(screen.getByRole("status")).toHaveTextContent("正在核对账本…");

    fail();
    await settle();
    expect(screen.getByRole("heading", { name: "统计加载失败" })).toBeInTheDocument();
    expect(screen.getByText("磁盘已满")).toBeInTheDocument();

    bridge.on("list_groups", () => []);
    fireEvent.click(screen.getByRole("button", { name: "重新加载" }));
    await settle();
    expect(screen.getByRole("heading", { name: "统计" })).toBeInTheDocument();
  });

  it("keeps the figures on screen when a later refresh fails", async () => {
    await storeBook([word("w_a", "apple", created)], [log("correct", now - 1000)]);
    await openPage("/stats");
    bridge.rejectWith("list_words", "坏了");
    await act(() => statsStore.getState().refresh());
    expect(statsStore.getState().error).toBe("坏了");
    expect(screen.getByRole("heading", { name: "统计" })).toBeInTheDocument();
    expect(document.querySelectorAll(".stat-card__value")[1]).toHaveTextContent("1次");
  });
});
