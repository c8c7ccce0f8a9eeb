// The main road in the browser: from a fresh profile the learner opens the study page, starts
// endless practice from the mode chooser, types one card right and the next one wrong, withdraws
// the wrong one as a typo, and the rows read back through the gateway show exactly that; then the
// Today page and the statistics page show the road's answer.

import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  deskAfterRoad,
  deskShows,
  ledgerAfterRoad,
  ledgerShows,
  readDesk,
  readLedger,
} from "../desk-ledger.mjs";
import { probe, test } from "../harness.mjs";
import {
  assertCorrectShown,
  assertRecord,
  assertRoadStored,
  correctLogOf,
  gradedCorrect,
  gradedWrong,
  logReals,
  sessionAfter,
  shownWeights,
  stateReals,
  typoFor,
  wordBehind,
  wrongLogOf,
} from "../main-road-figures.mjs";

const outDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "out");

async function storedBook(page) {
  return probe(page, async (m) => ({
    words: await m.gateway.listWords(),
    logs: await m.gateway.listReviewLogs(),
  }));
}

const pageClock = (page) => page.evaluate(() => Date.now());

/** Waits until a card waits for its answer, with the answer line empty and focused. */
async function waitForAnsweringCard(page, questionNumber) {
  await page.waitForFunction((number) => {
    const input = globalThis.document.querySelector("#study-answer");
    const progress = globalThis.document.querySelector(".study-progress-text");
    return (
      input instanceof globalThis.HTMLInputElement &&
      !input.disabled &&
      input.value === "" &&
      globalThis.document.activeElement === input &&
      progress?.textContent === `第 ${number} 题`
    );
  }, questionNumber);
}

/** What the learner sees on the card: the meanings and the serial at its corner. */
async function readCard(page) {
  return page.evaluate(() => {
    const text = (selector) => globalThis.document.querySelector(selector)?.textContent ?? null;
    const extra = text(".meaning-block .meaning-extra");
    return {
      meanings: [text(".meaning-block h2"), ...(extra ? extra.split(" · ") : [])],
      serial: text(".study-card__serial"),
    };
  });
}

/** Label-value pairs of a list of figures. */
async function figures(page, selector) {
  return page
    .locator(selector)
    .evaluate((list) =>
      Object.fromEntries(
        [...list.querySelectorAll(":scope > div")].map((row) => [
          row.querySelector("dt")?.textContent?.trim() ?? "",
          row.querySelector("dd")?.textContent?.trim() ?? "",
        ]),
      ),
    );
}

async function feedback(page) {
  const section = page.locator(".study-card .feedback");
  return {
    stamp: (await section.locator(".feedback__stamp").innerText()).trim(),
    heading: await section.locator(".feedback__copy h3").innerText(),
    line: await section.locator(".feedback__copy p").innerText(),
    figures: await figures(page, ".study-card .feedback__grid"),
    buttons: await section.locator(".feedback__actions button").allInnerTexts(),
  };
}

const sessionStats = (page) => figures(page, ".session-stats");

/** Types an answer into the focused answer line, as a learner does, and presses Enter. */
async function typeAndSubmit(page, text, stamp) {
  await page.keyboard.type(text);
  assert.equal(await page.inputValue("#study-answer"), text);
  await page.keyboard.press("Enter");
  await page.waitForFunction(
    (expected) =>
      globalThis.document.querySelector(".feedback__stamp")?.textContent?.trim() === expected,
    stamp,
  );
}

const byId = (words) => new Map(words.map((word) => [word.id, word]));

test("the main road: typed answers, a typo undo, and the stored rows behind them", async ({
  page,
  baseUrl,
}) => {
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(`${baseUrl}#/study`);

  // A fresh profile boots with the seed words, and the study page opens on the mode chooser.
  await page.waitForSelector(".mode-chooser h1");
  const fresh = await storedBook(page);
  assert.equal(fresh.words.length, 78);
  assert.deepEqual(fresh.logs, []);
  const settings = await probe(page, (m) => m.gateway.getSettings());
  assert.equal(settings.seed_imported, "true");
  await page.waitForFunction(
    (count) =>
      globalThis.document
        .querySelector(".mode-chooser__lead")
        ?.textContent?.includes(`当前练习池 ${count} 个词`),
    fresh.words.length,
  );

  await page.getByRole("button", { name: "进入无尽模式" }).click();

  // Card 1: read the meanings, find the word behind them, type it right.
  await waitForAnsweringCard(page, 1);
  assert.equal(await page.locator(".study-mode").innerText(), "汉译英 · 无尽模式");
  const first = wordBehind(await readCard(page), fresh.words);
  assert.deepEqual(
    [first.attemptCount, first.weight, first.intervalDays, first.lastReviewedAt],
    [0, 3, 0, null],
    "the seed word starts fresh",
  );
  await mkdir(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "study-answering-1240x860.png") });

  const beforeCorrect = await pageClock(page);
  await typeAndSubmit(page, first.word, "CORRECT");
  const afterCorrect = await pageClock(page);

  const correctShown = await feedback(page);
  assertCorrectShown(correctShown, first);
  assert.equal(await page.inputValue("#study-answer"), first.word);
  assert.ok(await page.isDisabled("#study-answer"));
  assert.deepEqual(await sessionStats(page), sessionAfter.correct);
  // A fresh profile does not move on by itself.
  assert.equal(await page.locator(".auto-next").count(), 0);

  const afterFirst = await storedBook(page);
  assert.equal(afterFirst.logs.length, 1);
  const correctLog = afterFirst.logs[0];
  const t1 = correctLog.reviewedAt;
  assert.ok(t1 >= beforeCorrect && t1 <= afterCorrect, `answer time ${t1}`);
  assert.match(correctLog.id, /^log_./);
  assertRecord(
    correctLog,
    correctLogOf(correctLog.id, first, t1),
    logReals,
    "log of the correct answer",
  );
  assertRecord(
    byId(afterFirst.words).get(first.id),
    gradedCorrect(first, t1),
    stateReals,
    "word after the correct answer",
  );

  // On to the next card: moving on records nothing.
  await page.getByRole("button", { name: "下一题" }).click();
  await waitForAnsweringCard(page, 2);
  assert.equal((await storedBook(page)).logs.length, 1);
  const second = wordBehind(await readCard(page), afterFirst.words);
  assert.notEqual(second.id, first.id, "the word just asked is held back");
  const typo = typoFor(second);

  // Card 2: a typo, graded wrong and due again in ten minutes.
  const beforeWrong = await pageClock(page);
  await typeAndSubmit(page, typo, "INCORRECT");
  const afterWrong = await pageClock(page);

  const wrongShown = await feedback(page);
  assert.equal(wrongShown.heading, "这次没有敲对，再看一眼。");
  assert.equal(
    wrongShown.line,
    "拼写需要完全一致；空格与连字符也会参与判断。只是手滑打错，可选下方「手滑打错了」。",
  );
  assert.equal(wrongShown.figures["你的输入"], typo);
  assert.equal(wrongShown.figures["权重变化"], shownWeights.wrong);
  assert.equal(wrongShown.figures["下次复习"], "约 10 分钟后");
  assert.equal(wrongShown.figures["答题次数"], "1");
  assert.equal(wrongShown.figures["累计正确率"], "0%");
  assert.deepEqual(wrongShown.buttons, ["下一题", "手滑打错了", "再试一次"]);
  assert.deepEqual(await sessionStats(page), sessionAfter.wrong);
  await page.screenshot({ path: path.join(outDir, "study-wrong-1240x860.png") });

  const afterSecond = await storedBook(page);
  assert.equal(afterSecond.logs.length, 2);
  assert.deepEqual(afterSecond.logs[0], correctLog);
  const wrongLog = afterSecond.logs[1];
  const t2 = wrongLog.reviewedAt;
  assert.ok(t2 >= beforeWrong && t2 <= afterWrong, `answer time ${t2}`);
  assertRecord(
    wrongLog,
    wrongLogOf(wrongLog.id, second, typo, t2),
    logReals,
    "log of the wrong answer",
  );
  assertRecord(
    byId(afterSecond.words).get(second.id),
    gradedWrong(second, t2),
    stateReals,
    "word after the wrong answer",
  );

  // "手滑打错了": the wrong answer is withdrawn and recorded as a skip.
  const beforeUndo = await pageClock(page);
  await page.getByRole("button", { name: "手滑打错了" }).click();
  await page.waitForFunction(
    () => globalThis.document.querySelector(".feedback__stamp")?.textContent?.trim() === "SKIPPED",
  );
  const afterUndo = await pageClock(page);

  const skipShown = page.locator(".study-card .feedback--skipped");
  assert.equal(await skipShown.locator("h3").innerText(), "已按「手滑」跳过，本题不计入成绩。");
  const skipFigures = await figures(page, ".study-card .feedback--skipped .feedback__grid");
  assert.equal(skipFigures["本次输入"], typo);
  assert.equal(skipFigures["当前状态"], shownWeights.skipped);
  assert.equal(await page.getByRole("button", { name: "手滑打错了" }).count(), 0);
  assert.equal(await page.inputValue("#study-answer"), typo);
  assert.deepEqual(await sessionStats(page), sessionAfter.undo);
  await page.screenshot({ path: path.join(outDir, "study-skipped-1240x860.png") });

  // The wrong log is replaced by a skip, the withdrawn word is back exactly as it was before the
  // answer, and nothing else in the book moved.
  const afterSlip = await storedBook(page);
  const { right, skip } = assertRoadStored(fresh.words, afterSlip, first, second);
  assert.deepEqual(right, correctLog);
  assert.notEqual(skip.id, wrongLog.id);
  assert.ok(skip.reviewedAt >= beforeUndo && skip.reviewedAt <= afterUndo);

  // Enter on the skip notice brings the next card without a further log, and everything survives
  // a reload.
  assert.equal(await page.evaluate(() => globalThis.document.activeElement?.tagName), "BODY");
  await page.keyboard.press("Enter");
  await waitForAnsweringCard(page, 3);
  await page.reload();
  await page.waitForSelector(".mode-chooser h1");
  assert.deepEqual(await storedBook(page), afterSlip);

  // The desk and the ledger show the road's one answer, at both window sizes.
  const inPage = (body) => page.evaluate(`(() => { ${body} })()`);
  const pages = [
    ["desk", "#/", deskShows(1), readDesk, deskAfterRoad(fresh.words.length)],
    [
      "ledger",
      "#/stats",
      ledgerShows(1),
      readLedger,
      ledgerAfterRoad(fresh.words.length, right.reviewedAt),
    ],
  ];
  for (const [width, height] of [
    [1240, 860],
    [960, 640],
  ]) {
    await page.setViewportSize({ width, height });
    for (const [name, hash, shows, read, expected] of pages) {
      await page.evaluate((target) => (globalThis.location.hash = target), hash);
      await page.waitForFunction(`(() => { ${shows} })()`);
      assert.deepEqual(await inPage(read), expected, `${name} at ${width} x ${height}`);
      await page.screenshot({
        path: path.join(outDir, `${name}-${width}x${height}.png`),
        animations: "disabled",
      });
    }
  }
});
