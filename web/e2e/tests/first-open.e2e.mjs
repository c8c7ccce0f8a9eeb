// The first open after an update, in Debian's chromium: while a tab of the earlier version still
// holds the database open, the boot screen says why it waits, and the page goes on by itself once
// that tab is closed; while a large book of the earlier layout is moved, the boot screen counts
// the records moved, up to the total, before the frame opens with the whole book.

import assert from "node:assert/strict";
import { wordRecord } from "../../../bench/word-records.mjs";
import { probe, test } from "../harness.mjs";
import { bookKey, holdingWrite, holdOldLayout, plainPath, seedOldLayout } from "../old-layout.mjs";
import { frame } from "../tabs.mjs";

const blockedHint =
  "笔耕墨语还在另一个标签页或窗口中以旧版本打开，要等它让出本地数据库。关闭或刷新那个页面后，这里会自动继续。";
const movingHint =
  "正在把词库搬进新的存储，只在更新后第一次打开时进行一次。中途关闭不会丢失内容，但下次打开会从头再搬。";

const bookText = (words, logs = []) =>
  JSON.stringify({ words, groups: [], logs, settings: { seed_imported: "true" } });

const storedCounts = (page) =>
  probe(page, async (m) => ({
    words: (await m.gateway.listWords()).map((word) => word.word).sort(),
    logs: (await m.gateway.listReviewLogs()).length,
  }));

test("a tab of the earlier version holds the database: the page says so, and opens once it is closed", async ({
  context,
  baseUrl,
}) => {
  const now = Date.now();
  const words = ["quill", "inkwell"].map((word) => wordRecord({ word, meanings: ["旧词"] }, now));
  const earlier = await context.newPage();
  await earlier.goto(`${baseUrl}${plainPath}`);
  await holdOldLayout(earlier, { [bookKey]: bookText(words) });

  const page = await context.newPage();
  await page.goto(baseUrl);
  await page.getByText(blockedHint).waitFor();
  assert.equal(await page.locator(frame).count(), 0);

  // The earlier tab goes on working meanwhile: a word it adds comes across too.
  const added = wordRecord({ word: "blotter", meanings: ["吸墨纸"] }, now + 1);
  await holdingWrite(earlier, bookKey, bookText([...words, added]));
  await page.waitForTimeout(500);
  assert.equal(await page.getByText(blockedHint).count(), 1);
  assert.equal(await page.locator(frame).count(), 0);

  await earlier.close();
  await page.waitForSelector(frame);
  assert.deepEqual(await storedCounts(page), { words: ["blotter", "inkwell", "quill"], logs: 0 });
});

test("a large book of the earlier layout: the boot screen counts the records moved up to the total", async ({
  context,
  baseUrl,
}) => {
  const now = Date.now();
  const wordCount = 3000;
  const logCount = 45_000;
  const template = {
    word: wordRecord({ word: "template", meanings: ["样例"] }, now - 86_400_000),
    log: {
      wordId: "",
      result: "wrong",
      hintUsed: false,
      answerText: "tempalte",
      expectedAnswer: "template",
      weightBefore: 3,
      weightAfter: 6.6,
      intervalBefore: 0,
      intervalAfter: 0.006944444444444444,
    },
  };
  // Every moved count the boot screen shows, noted from before the page's first script.
  await context.addInitScript(() => {
    const seen = (globalThis.__movedCounts = []);
    new globalThis.MutationObserver(() => {
      const text = globalThis.document.querySelector(".boot-card__progress p")?.textContent;
      if (text && text !== seen.at(-1)) seen.push(text);
    }).observe(globalThis.document, { childList: true, subtree: true, characterData: true });
  });
  const seeding = await context.newPage();
  await seeding.goto(`${baseUrl}${plainPath}`);
  // The book is made inside the page, so its 15 MB need not cross the test's channel.
  await seeding.evaluate(
    ({ template: t, wordCount: n, logCount: m, now: at }) => {
      const words = Array.from({ length: n }, (_, i) => ({
        ...t.word,
        id: `w_big_${i}`,
        word: `word${i}`,
        normalizedWord: `word${i}`,
        createdAt: t.word.createdAt + i,
      }));
      const logs = Array.from({ length: m }, (_, i) => ({
        ...t.log,
        id: `log_big_${i}`,
        wordId: `w_big_${i % n}`,
        reviewedAt: at - 86_400_000 + i,
      }));
      globalThis.__bookText = JSON.stringify({
        words,
        groups: [],
        logs,
        settings: { seed_imported: "true" },
      });
    },
    { template, wordCount, logCount, now },
  );
  await seedOldLayout(seeding, { made: { [bookKey]: "__bookText" } });
  await seeding.close();

  const page = await context.newPage();
  await page.goto(baseUrl);
  await page.getByText(movingHint).waitFor();
  await page.waitForSelector(frame, { timeout: 120_000 });
  const shown = await page.evaluate(() => globalThis.__movedCounts);
  const total = wordCount + logCount + 1;
  const counts = shown
    .map((text) => /^已搬移 ([\d,]+) \/ ([\d,]+) 条记录$/.exec(text))
    .filter(Boolean)
    .map(([, moved, of]) => [Number(moved.replaceAll(",", "")), Number(of.replaceAll(",", ""))]);
  assert.ok(counts.length >= 5, `the count rose only through ${JSON.stringify(shown)}`);
  assert.ok(
    counts.every(([, of]) => of === total),
    `totals other than ${total}: ${JSON.stringify(shown)}`,
  );
  const moved = counts.map(([count]) => count);
  assert.deepEqual(
    moved,
    [...moved].sort((a, b) => a - b),
    "the count never goes back",
  );
  assert.equal(moved.at(-1), total, `the count ends at the total: ${JSON.stringify(shown)}`);
  const stored = await storedCounts(page);
  assert.equal(stored.words.length, wordCount);
  assert.equal(stored.logs, logCount);
});
