// The main road in the desktop window: from a fresh data folder the program boots with the seed
// words, the learner opens the study page, types one card right and the next one wrong, withdraws
// the wrong one as a typo, and the rows read back through the bridge while the window is open,
// and by quillpad-cmd from the data folder after it has closed, show exactly that. The Today page
// and the statistics page then show the road's answer.
//
//   xvfb-run -a node tests/desktop/main-road.mjs path/to/quillpad path/to/quillpad-cmd [out-dir]
//
// Screenshots of the card and of both pages at 1240 x 860 and 960 x 640 go to out-dir when it
// is given. Exits non-zero when a check fails.
import assert from "node:assert/strict";
import path from "node:path";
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
} from "../../web/e2e/main-road-figures.mjs";
import {
  deskAfterRoad,
  deskShows,
  ledgerAfterRoad,
  ledgerShows,
  readDesk,
  readLedger,
} from "../../web/e2e/desk-ledger.mjs";
import {
  button,
  click,
  element,
  keys,
  programPaths,
  readCard,
  resizeWindow,
  runOnFreshFolders,
  screenshotsTo,
  storedOnDisk,
  storedThroughBridge,
  type,
  waitForFrame,
  withProgram,
} from "./program.mjs";

const { binary, cmdBinary, outDir } = programPaths("main-road.mjs");

/** Waits until card `number` waits for its answer, with the answer line empty and focused. */
const waitForAnsweringCard = (s, number) =>
  s.waitFor(`
    const input = document.querySelector("#study-answer");
    return input instanceof HTMLInputElement && !input.disabled && input.value === "" &&
      document.activeElement === input &&
      document.querySelector(".study-progress-text")?.textContent === "第 ${number} 题";`);

const waitForStamp = (s, stamp) =>
  s.waitFor(
    `return document.querySelector(".feedback__stamp")?.textContent?.trim() === ${JSON.stringify(stamp)};`,
  );

const figuresScript = `
  const figures = (list) => Object.fromEntries([...(list?.querySelectorAll(":scope > div") ?? [])].map(
    (row) => [row.querySelector("dt")?.textContent?.trim() ?? "", row.querySelector("dd")?.textContent?.trim() ?? ""]));`;

/** The feedback under the card: stamp, heading, line, figures and buttons. */
const readFeedback = (s) =>
  s.run(`${figuresScript}
    const section = document.querySelector(".study-card .feedback");
    return { stamp: section.querySelector(".feedback__stamp").textContent.trim(),
             heading: section.querySelector(".feedback__copy h3").textContent,
             line: section.querySelector(".feedback__copy p").textContent,
             figures: figures(section.querySelector(".feedback__grid")),
             buttons: [...section.querySelectorAll(".feedback__actions button")].map((b) => b.textContent.trim()) };`);

const sessionStats = (s) =>
  s.run(`${figuresScript} return figures(document.querySelector(".session-stats"));`);
const answerLine = (s) =>
  s.run(
    `const input = document.querySelector("#study-answer"); return { value: input.value, disabled: input.disabled };`,
  );
const pageClock = (s) => s.run("return Date.now()");

/** Types `text` into the answer line key by key, checks it arrived, and presses Enter. */
async function typeAndSubmit(s, text, stamp) {
  const input = await element(s, "#study-answer");
  await type(s, input, text);
  assert.equal((await answerLine(s)).value, text);
  await type(s, input, keys.enter);
  await waitForStamp(s, stamp);
}

const shot = screenshotsTo(outDir);

async function road(s) {
  // A fresh folder boots to the frame with the seed words stored and nothing reviewed.
  await waitForFrame(s);
  const fresh = await storedThroughBridge(s);
  assert.equal(fresh.words.length, 78);
  assert.deepEqual(fresh.logs, []);
  assert.equal(fresh.settings.seed_imported, "true");

  await s.run(`location.hash = "#/study"`);
  await s.waitFor(`
    return document.querySelector(".mode-chooser__lead")?.textContent?.includes("当前练习池 78 个词");`);
  await click(s, await button(s, "进入无尽模式"));

  // Card 1: read the meanings, find the word behind them, type it right.
  await waitForAnsweringCard(s, 1);
  assert.equal(
    await s.run(`return document.querySelector(".study-mode").textContent`),
    "汉译英 · 无尽模式",
  );
  const first = wordBehind(await readCard(s), fresh.words);
  assert.deepEqual(
    [first.attemptCount, first.weight, first.lastReviewedAt],
    [0, 3, null],
    "the seed word starts fresh",
  );
  await shot(s, "desktop-study-answering-1240x860.png");

  const beforeCorrect = await pageClock(s);
  await typeAndSubmit(s, first.word, "CORRECT");
  const afterCorrect = await pageClock(s);
  const correctShown = await readFeedback(s);
  assertCorrectShown(correctShown, first);
  assert.deepEqual(await answerLine(s), { value: first.word, disabled: true });
  assert.deepEqual(await sessionStats(s), sessionAfter.correct);
  assert.equal(
    await s.run(`return document.querySelector(".auto-next")`),
    null,
    "a fresh profile does not move on",
  );

  const afterFirst = await storedThroughBridge(s);
  assert.equal(afterFirst.logs.length, 1);
  const t1 = afterFirst.logs[0].reviewedAt;
  assert.ok(t1 >= beforeCorrect && t1 <= afterCorrect, `answer time ${t1}`);
  assertRecord(
    afterFirst.logs[0],
    correctLogOf(afterFirst.logs[0].id, first, t1),
    logReals,
    "log of the correct answer",
  );
  assertRecord(
    afterFirst.words.find((w) => w.id === first.id),
    gradedCorrect(first, t1),
    stateReals,
    "word after the correct answer",
  );

  // Card 2, reached with "下一题": moving on records nothing; a typo is graded wrong.
  await click(s, await button(s, "下一题"));
  await waitForAnsweringCard(s, 2);
  const second = wordBehind(await readCard(s), afterFirst.words);
  assert.notEqual(second.id, first.id, "the word just asked is held back");
  assert.equal((await storedThroughBridge(s)).logs.length, 1);
  const typo = typoFor(second);

  const beforeWrong = await pageClock(s);
  await typeAndSubmit(s, typo, "INCORRECT");
  const afterWrong = await pageClock(s);
  const wrongShown = await readFeedback(s);
  assert.equal(wrongShown.heading, "这次没有敲对，再看一眼。");
  assert.deepEqual(wrongShown.buttons, ["下一题", "手滑打错了", "再试一次"]);
  assert.equal(wrongShown.figures["你的输入"], typo);
  assert.equal(wrongShown.figures["权重变化"], shownWeights.wrong);
  assert.equal(wrongShown.figures["下次复习"], "约 10 分钟后");
  assert.deepEqual(await sessionStats(s), sessionAfter.wrong);
  await shot(s, "desktop-study-wrong-1240x860.png");

  const afterSecond = await storedThroughBridge(s);
  assert.equal(afterSecond.logs.length, 2);
  const t2 = afterSecond.logs[1].reviewedAt;
  assert.ok(t2 >= beforeWrong && t2 <= afterWrong, `answer time ${t2}`);
  assertRecord(
    afterSecond.logs[1],
    wrongLogOf(afterSecond.logs[1].id, second, typo, t2),
    logReals,
    "log of the wrong answer",
  );
  assertRecord(
    afterSecond.words.find((w) => w.id === second.id),
    gradedWrong(second, t2),
    stateReals,
    "word after the wrong answer",
  );

  // "手滑打错了": the wrong answer is withdrawn and recorded as a skip.
  const beforeUndo = await pageClock(s);
  await click(s, await button(s, "手滑打错了"));
  await waitForStamp(s, "SKIPPED");
  const afterUndo = await pageClock(s);
  const skipped = await s.run(`${figuresScript}
    const section = document.querySelector(".study-card .feedback--skipped");
    return { heading: section.querySelector("h3").textContent, figures: figures(section.querySelector(".feedback__grid")) };`);
  assert.equal(skipped.heading, "已按「手滑」跳过，本题不计入成绩。");
  assert.equal(skipped.figures["本次输入"], typo);
  assert.equal(skipped.figures["当前状态"], shownWeights.skipped);
  assert.deepEqual(await answerLine(s), { value: typo, disabled: true });
  assert.deepEqual(await sessionStats(s), sessionAfter.undo);
  await shot(s, "desktop-study-skipped-1240x860.png");

  const end = await storedThroughBridge(s);
  const { right, skip } = assertRoadStored(fresh.words, end, first, second);
  assert.deepEqual(right, afterFirst.logs[0], "the correct log is kept as written");
  assert.notEqual(skip.id, afterSecond.logs[1].id);
  assert.ok(skip.reviewedAt >= beforeUndo && skip.reviewedAt <= afterUndo);
  return { fresh, end, first, second };
}

/** The Today page and the statistics page after the road, at the window's two sizes. */
async function deskAndLedger(s, { fresh, end }) {
  const answeredAt = end.logs.find((log) => log.result !== "skipped").reviewedAt;
  const pages = [
    ["desk", "#/", deskShows(1), readDesk, deskAfterRoad(fresh.words.length)],
    ["ledger", "#/stats", ledgerShows(1), readLedger, ledgerAfterRoad(fresh.words.length, answeredAt)],
  ];
  for (const [width, height] of [
    [1240, 860],
    [960, 640],
  ]) {
    await resizeWindow(s, width, height);
    for (const [name, hash, shows, read, expected] of pages) {
      await s.run(`location.hash = ${JSON.stringify(hash)}`);
      await s.waitFor(shows);
      assert.deepEqual(await s.run(read), expected, `${name} at ${width} x ${height}`);
      await shot(s, `desktop-${name}-${width}x${height}.png`);
    }
  }
}

await runOnFreshFolders("quillpad-main-road-", async (folders) => {
  const seen = await withProgram(binary, folders.env, async (s) => {
    const seen = await road(s);
    console.log(
      "ok - the road in the window: boot with the seed words, a right and a wrong answer, the typo undo",
    );
    await deskAndLedger(s, seen);
    console.log("ok - the Today page and the statistics page show the road's answer at both sizes");
    return seen;
  });
  // The program has exited: the data folder alone holds the same book.
  const disk = storedOnDisk(cmdBinary, folders.appDir);
  assert.equal(disk.settings.seed_imported, "true");
  assert.deepEqual(
    { words: disk.words, logs: disk.logs },
    { words: seen.end.words, logs: seen.end.logs },
  );
  console.log("ok - after exit, quillpad-cmd reads the same words and logs from the data folder");
});
