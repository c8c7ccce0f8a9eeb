// The Today page and the statistics page after the main road, shared by the browser run and the
// desktop run: scripts that read what the pages show (each a function body that returns a plain
// object, run in the page), and the figures the road's answers must leave on them.
//
// The road leaves one correct answer and one skip (the withdrawn typo) in a book of 78 fresh seed
// words: one answer today, all of it right, one word no longer due.

/** Month/day of a time, as the pages label days. */
export function dayLabelOf(ms) {
  const date = new Date(ms);
  return `${date.getMonth() + 1}/${date.getDate()}`;
}

const helpers = `
  const text = (el) => el?.textContent?.trim() ?? null;
  const cards = (strip) => Object.fromEntries([...(strip?.querySelectorAll(".stat-card") ?? [])].map(
    (card) => [text(card.querySelector(".stat-card__label")),
               [text(card.querySelector(".stat-card__value")), text(card.querySelector(".stat-card__note"))]]));
  const sideways = document.documentElement.scrollWidth - document.documentElement.clientWidth;`;

/** True once the Today page shows `attempts` answers for the day. */
export const deskShows = (attempts) => `
  return document.querySelector(".dashboard .stat-card__value")?.textContent === "${attempts}题";`;

/** True once the statistics page shows `attempts` answers for the day. */
export const ledgerShows = (attempts) => `
  const cards = [...document.querySelectorAll(".stats-page .stat-card")];
  const today = cards.find((card) => card.querySelector(".stat-card__label")?.textContent === "今日答题");
  return today?.querySelector(".stat-card__value")?.textContent === "${attempts}题";`;

/** What the Today page shows, without its date and motto. */
export const readDesk = `${helpers}
  const review = [...document.querySelectorAll(".hero__actions button")].find(
    (button) => text(button).startsWith("复习到期"));
  return {
    chips: [...document.querySelectorAll(".page-head__meta .meta-chip")].map(text),
    cards: cards(document.querySelector(".dashboard .stat-strip")),
    goal: {
      count: text(document.querySelector(".dashboard-grid .panel__count")),
      bar: document.querySelector(".goal-bar")?.getAttribute("aria-valuenow"),
      line: text(document.querySelector(".goal-meta span")),
      percent: text(document.querySelector(".goal-meta strong")),
      split: text(document.querySelector(".today-split")),
    },
    review: { text: text(review), disabled: review?.disabled ?? null },
    slip: document.querySelector(".hero__slip .slip-type") !== null,
    wrong: text(document.querySelector(".dashboard-grid .panel__empty")),
    sideways,
  };`;

/** What the statistics page shows: cards, today's bar, goal, forecast, curve and trouble list. */
export const readLedger = `${helpers}
  const columns = [...document.querySelectorAll(".bar-chart__column")];
  const last = columns[columns.length - 1];
  const style = (el) => el?.getAttribute("style") ?? null;
  return {
    chip: text(document.querySelector(".page-head__meta .meta-chip")),
    cards: cards(document.querySelector(".stat-strip--six")),
    days: columns.length,
    todayBar: {
      label: text(last?.querySelector(".bar-chart__label")),
      total: text(last?.querySelector(".bar-chart__total")),
      bar: style(last?.querySelector(".bar-chart__bar")),
      correct: style(last?.querySelector(".bar-chart__correct")),
      wrong: style(last?.querySelector(".bar-chart__wrong")),
      drawnHeight: Math.round(last?.querySelector(".bar-chart__bar")?.getBoundingClientRect().height ?? 0) > 100,
    },
    ring: text(document.querySelector(".goal-ring")),
    forecastToday: document.querySelector(".forecast-chart__bar")?.getAttribute("title") ?? null,
    curveDots: document.querySelectorAll(".retention-chart__dot").length,
    trouble: text([...document.querySelectorAll(".panel__count")].find((el) => el.textContent.startsWith("TOP"))),
    sideways,
  };`;

/** The Today page after the road, in a book of `totalWords` words. */
export function deskAfterRoad(totalWords) {
  const due = totalWords - 1;
  return {
    chips: ["连续 1 天", `待复习 ${due}`],
    cards: {
      今日练习: ["1题", "目标 20 题"],
      今日正确率: ["100%1 对", "0 道待巩固"],
      待复习: [`${due}词`, `共 ${totalWords} 个词条`],
      当前连击: ["1连对", "跨题目累计"],
    },
    goal: {
      count: "1 / 20",
      bar: "5",
      line: "再做 19 题完成今日目标。",
      percent: "5%",
      split: "答对1答错0涉及词条1",
    },
    review: { text: `复习到期 · ${due}`, disabled: false },
    slip: true,
    wrong: "还没有错题记录。开始练习后，这里会列出最需要巩固的词条。",
    sideways: 0,
  };
}

/** The statistics page after the road, in a book of `totalWords` words, answered at `answeredAt`. */
export function ledgerAfterRoad(totalWords, answeredAt) {
  const due = totalWords - 1;
  return {
    chip: "连续学习 1 天",
    cards: {
      总词条: [`${totalWords}词`, "已掌握 0"],
      累计答题: ["1次", "不含跳过"],
      累计正确率: ["100%1 对", "全部历史"],
      今日答题: ["1题", "正确率 100%"],
      待复习: [`${due}词`, "已到复习时间"],
      连续学习: ["1天", "今日 已打卡"],
    },
    days: 7,
    todayBar: {
      label: dayLabelOf(answeredAt),
      total: "1",
      bar: "height: 100%;",
      correct: "height: 100%;",
      wrong: "height: 0%;",
      drawnHeight: true,
    },
    ring: "5%1 / 20",
    forecastToday: `今天：${due} 个到期`,
    curveDots: 7,
    trouble: "TOP 0",
    sideways: 0,
  };
}
