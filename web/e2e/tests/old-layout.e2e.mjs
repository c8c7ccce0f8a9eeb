// A book that an earlier version of the browser store left in a learner's profile opens here with
// everything in it: words with their marks, groups and learning state, one group paused, the
// review logs, the settings and two backups. The book is put into the profile before the page
// first runs there, as IndexedDB "quillpad" version 1 with the two JSON texts in its store
// "entries", or, older still, as the same texts in local storage. Whatever the store does with
// them on its first open, the learner then answers a card, closes the browser and starts it again
// on the profile: the book, and the new answer, are still there, and a backup brought over
// restores its own book.
//
// Everything is read back the way the page reads it, so the checks hold whatever layout the store
// keeps: what the word book, statistics and settings pages show, and the records the page's own
// gateway answers.

import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { isDeepStrictEqual } from "node:util";
import { wordRecord } from "../../../bench/word-records.mjs";
import { openProfile, probe, storedDatabase, test } from "../harness.mjs";
import { answeringCard, cardWord, stamped } from "../tabs.mjs";
import { leadFigures } from "../words-road-figures.mjs";
import {
  backupsKey,
  bookKey,
  localTexts,
  plainPath,
  seedLocalStorage,
  seedOldLayout,
} from "../old-layout.mjs";

const dayMs = 86_400_000;
const frame = ".app-shell nav[aria-label='主导航']";
const olderBackup = "quillpad-backup-2024-05-01.sqlite3";
const newerBackup = "quillpad-backup-2024-05-02-1714608000000.sqlite3";

/** A word of the old book: a complete record made ten days ago, with `extra` laid over it. */
function oldWord(now, input, extra) {
  return { ...wordRecord({ category: "文具", ...input }, now - 10 * dayMs), ...extra };
}

/** The learning state a few answers left, as the old store kept it. */
function reviewedState({ attempts, correct, wrong, hints = 0, last, lastResult, next }) {
  return {
    weight: lastResult === "wrong" ? 5.4 : 1.2675,
    stabilityDays: 2,
    intervalDays: 2,
    easeFactor: 2.45,
    repetitions: correct,
    consecutiveCorrect: lastResult === "wrong" ? 0 : 1,
    attemptCount: attempts,
    correctCount: correct,
    wrongCount: wrong,
    hintCount: hints,
    lastReviewedAt: last,
    lastResult,
    nextReviewAt: next,
    updatedAt: last,
  };
}

function oldLog(id, word, result, reviewedAt, answerText) {
  return {
    id,
    wordId: word.id,
    result,
    hintUsed: result === "correct_with_hint",
    answerText,
    expectedAnswer: word.word,
    weightBefore: 3,
    weightAfter: result === "wrong" ? 6.6 : 1.95,
    intervalBefore: 0,
    intervalAfter: result === "wrong" ? 10 / 1440 : 1,
    reviewedAt,
  };
}

/**
 * The old book: five words (one starred in a group that is on, one in a paused group, one marked
 * for later), two groups, five logs of earlier days (four answers, three of them right, and a
 * skip), settings the pages show, and two backups of smaller books.
 */
function oldBook(now) {
  const groups = [
    {
      id: "g_evening",
      name: "晚间复习",
      enabled: true,
      createdAt: now - 9 * dayMs,
      updatedAt: now - 9 * dayMs,
    },
    {
      id: "g_resting",
      name: "暂停的组",
      enabled: false,
      createdAt: now - 8 * dayMs,
      updatedAt: now - 2 * dayMs,
    },
  ];
  const [threeDays, twoDays, oneDay] = [3, 2, 1].map((days) => now - days * dayMs);
  const quill = oldWord(
    now,
    { word: "quill", meanings: ["羽毛笔", "翎管"], notes: "旧版留下的备注", difficulty: 3 },
    {
      id: "w_old_quill",
      groupId: "g_evening",
      mark: "starred",
      // Due since yesterday.
      ...reviewedState({
        attempts: 2,
        correct: 2,
        wrong: 0,
        hints: 1,
        last: twoDays,
        lastResult: "correct_with_hint",
        next: oneDay,
      }),
    },
  );
  const inkwell = oldWord(
    now,
    { word: "inkwell", meanings: ["墨水瓶"] },
    { id: "w_old_inkwell", groupId: "g_resting" },
  );
  const parchment = oldWord(
    now,
    { word: "parchment", meanings: ["羊皮纸"], tags: ["旧纸"] },
    {
      id: "w_old_parchment",
      // Due the day after tomorrow.
      ...reviewedState({
        attempts: 2,
        correct: 1,
        wrong: 1,
        last: oneDay,
        lastResult: "correct",
        next: now + 2 * dayMs,
      }),
    },
  );
  const blotter = oldWord(
    now,
    { word: "blotter", meanings: ["吸墨纸"] },
    { id: "w_old_blotter", mark: "later" },
  );
  const nib = oldWord(
    now,
    { word: "nib", meanings: ["笔尖"], phonetic: "/nɪb/" },
    { id: "w_old_nib" },
  );
  const words = [quill, inkwell, parchment, blotter, nib];
  const logs = [
    oldLog("log_old_1", quill, "correct", threeDays, "quill"),
    oldLog("log_old_2", quill, "correct_with_hint", twoDays, "quill"),
    oldLog("log_old_3", parchment, "wrong", twoDays + 60_000, "parchmant"),
    oldLog("log_old_4", parchment, "correct", oneDay, "parchment"),
    oldLog("log_old_5", blotter, "skipped", oneDay + 60_000, ""),
  ];
  const settings = {
    seed_imported: "true",
    daily_goal: "37",
    sound_enabled: "false",
    hint_enabled: "false",
  };
  const backupBook = (kept) => ({
    words: kept,
    groups: groups.filter((group) => kept.some((word) => word.groupId === group.id)),
    logs: [],
    settings: { seed_imported: "true" },
  });
  const backups = {
    [olderBackup]: {
      createdAt: Date.UTC(2024, 4, 1, 3),
      data: JSON.stringify(backupBook([quill, nib])),
    },
    [newerBackup]: {
      createdAt: 1_714_608_000_000,
      data: JSON.stringify(backupBook(words.slice(0, 4))),
    },
  };
  return { words, groups, logs, settings, backups };
}

/** The two texts of the old layout. */
const oldTexts = (book) => ({
  [bookKey]: JSON.stringify({
    words: book.words,
    groups: book.groups,
    logs: book.logs,
    settings: book.settings,
  }),
  [backupsKey]: JSON.stringify(book.backups),
});

const byId = (a, b) => a.id.localeCompare(b.id);

/** A book's records in an order that does not depend on the store. */
const inOrder = ({ words, groups, logs, settings, backups }) => ({
  words: [...words].sort(byId),
  groups: [...groups].sort(byId),
  logs: [...logs].sort(byId),
  settings,
  backups: [...backups].sort((a, b) => a.fileName.localeCompare(b.fileName)),
});

/** The book as the page's gateway answers it. */
const storedBook = async (page) =>
  inOrder(
    await probe(page, async (m) => ({
      words: await m.gateway.listWords(),
      groups: await m.gateway.listGroups(),
      logs: await m.gateway.listReviewLogs(),
      settings: await m.gateway.getSettings(),
      backups: (await m.gateway.listBackups()).map(({ fileName, createdAt }) => ({
        fileName,
        createdAt,
      })),
    })),
  );

/** The old book as the gateway must answer it. */
const expectedBook = (book) =>
  inOrder({
    ...book,
    backups: Object.entries(book.backups).map(([fileName, { createdAt }]) => ({
      fileName,
      createdAt,
    })),
  });

/**
 * Waits until `read()` gives `expected`; if it never does within the time, fails showing what it
 * gave last.
 */
async function shows(read, expected, label, timeout = 15_000) {
  const end = Date.now() + timeout;
  let actual;
  for (;;) {
    actual = await read();
    if (isDeepStrictEqual(actual, expected) || Date.now() > end) break;
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  assert.deepEqual(actual, expected, label);
}

const wordsPageView = (page) =>
  page.evaluate(() => {
    const document = globalThis.document;
    const text = (element) => element?.textContent?.trim() ?? null;
    const rows = [...document.querySelectorAll(".word-table tbody tr[data-row]")];
    return {
      // The lead's first sentence: the figures.
      lead: `${text(document.querySelector(".page-head__lead"))?.split("。")[0]}。`,
      words: rows.map((row) => text(row.querySelector(".word-cell__word"))).sort(),
      marks: rows
        .filter((row) => row.querySelector(".word-mark"))
        .map(
          (row) =>
            `${text(row.querySelector(".word-cell__word"))}: ${text(row.querySelector(".word-mark"))}`,
        )
        .sort(),
      groups: [...document.querySelectorAll(".group-chip")].map(
        (chip) =>
          `${text(chip.querySelector(".group-chip__name"))} ` +
          `${chip.classList.contains("is-on") ? "on" : "paused"} ` +
          `${text(chip.querySelector(".group-chip__count"))}`,
      ),
    };
  });

const statCards = (page, strip) =>
  page.evaluate((selector) => {
    const text = (element) => element?.textContent?.trim() ?? null;
    return Object.fromEntries(
      [...globalThis.document.querySelectorAll(`${selector} .stat-card`)].map((card) => [
        text(card.querySelector(".stat-card__label")),
        text(card.querySelector(".stat-card__value")),
      ]),
    );
  }, strip);

const settingsView = async (page) => ({
  goal: await page.getByLabel("每日练习目标").inputValue(),
  effects: await page.getByRole("checkbox", { name: "打字机音效" }).isChecked(),
  hints: await page.getByRole("checkbox", { name: "显示字母提示" }).isChecked(),
  sidebar: (await page.locator(".sidebar .sound-toggle[aria-pressed]").innerText()).trim(),
  backups: (await page.locator(".backup-list li strong").allInnerTexts()).sort(),
});

/**
 * What the learner sees of the old book on the word book, statistics and settings pages: `book`
 * with its logs of earlier days, and `answersToday` answers given today (each of them right).
 */
async function assertBookShown(page, baseUrl, book, answersToday, when) {
  await page.goto(`${baseUrl}#/words`);
  await page.waitForSelector(frame);
  // Every word, not only those the practice pool asks.
  const validOnly = page.locator(".filter-toggle", { hasText: "只看勾选" });
  await validOnly.waitFor();
  if ((await validOnly.getAttribute("aria-pressed")) === "true") await validOnly.click();
  await shows(
    () => wordsPageView(page),
    {
      lead: leadFigures(5, 4),
      words: book.words.map((word) => word.word).sort(),
      marks: ["blotter: 稍后再看", "quill: 收藏"],
      groups: ["晚间复习 on 1", "暂停的组 paused 1"],
    },
    `${when}: the word book page`,
  );

  await page.goto(`${baseUrl}#/stats`);
  const earlier = book.logs.filter((log) => log.result !== "skipped");
  const right = earlier.filter((log) => log.result !== "wrong").length + answersToday;
  await shows(
    () => statCards(page, ".stats-page .stat-strip--six"),
    {
      总词条: "5词",
      累计答题: `${earlier.length + answersToday}次`,
      累计正确率: `${Math.round((right / (earlier.length + answersToday)) * 100)}%${right} 对`,
      今日答题: `${answersToday}题`,
      待复习: `${dueWords(book)}词`,
      // Answers on each of the three days before today, and perhaps today.
      连续学习: `${3 + answersToday}天`,
    },
    `${when}: the statistics page`,
  );

  await page.goto(`${baseUrl}#/settings`);
  await page.waitForSelector(".settings-page .panel__count:text('5 词条')");
  await shows(
    () => settingsView(page),
    {
      goal: "37",
      effects: false,
      hints: false,
      sidebar: "音效关闭",
      backups: Object.keys(book.backups).sort(),
    },
    `${when}: the settings page`,
  );
}

/** How many words of the practice pool (none of them switched off) are due now. */
function dueWords(book) {
  const paused = new Set(book.groups.filter((group) => !group.enabled).map((group) => group.id));
  const now = Date.now();
  return book.words.filter((word) => !paused.has(word.groupId) && word.nextReviewAt <= now).length;
}

/** Answers one card of endless practice right; the word behind it. */
async function answerOneCard(page, baseUrl, words) {
  await page.goto(`${baseUrl}#/study`);
  await page.getByRole("button", { name: "进入无尽模式" }).click();
  await answeringCard(page, 1);
  const word = await cardWord(page, words);
  await page.locator("#study-answer").fill(word.word);
  await page.locator("#study-answer").press("Enter");
  await stamped(page, "CORRECT");
  return word;
}

/** The book after the answer to `word`: its counts and one more log, nothing else changed. */
function assertAnswerStored(before, after, word, from, to) {
  const stored = after.words.find((w) => w.id === word.id);
  const old = before.words.find((w) => w.id === word.id);
  assert.ok(stored, `the answered word ${word.word} is stored`);
  assert.deepEqual(
    [stored.attemptCount, stored.correctCount, stored.wrongCount, stored.lastResult],
    [old.attemptCount + 1, old.correctCount + 1, old.wrongCount, "correct"],
    `the answer to ${word.word} in its learning state`,
  );
  assert.ok(stored.lastReviewedAt >= from && stored.lastReviewedAt <= to, "the answer's time");
  const kept = [
    "word",
    "meanings",
    "notes",
    "phonetic",
    "tags",
    "groupId",
    "mark",
    "category",
    "createdAt",
    "dictationState",
  ];
  const content = (record) => Object.fromEntries(kept.map((key) => [key, record[key]]));
  assert.deepEqual(
    content(stored),
    content(old),
    `${word.word} keeps everything but its practice state`,
  );
  assert.deepEqual(
    after.words.filter((w) => w.id !== word.id),
    before.words.filter((w) => w.id !== word.id),
    "the other words",
  );
  const added = after.logs.filter((log) => !before.logs.some((earlier) => earlier.id === log.id));
  assert.deepEqual(
    added.map(({ wordId, result, answerText, expectedAnswer, reviewedAt }) => ({
      wordId,
      result,
      answerText,
      expectedAnswer,
      reviewedAt,
    })),
    [
      {
        wordId: word.id,
        result: "correct",
        answerText: word.word,
        expectedAnswer: word.word,
        reviewedAt: stored.lastReviewedAt,
      },
    ],
    "the answer's log",
  );
  assert.deepEqual(
    after.logs.filter((log) => added[0] !== log),
    before.logs,
    "the earlier logs",
  );
  assert.deepEqual(
    { groups: after.groups, settings: after.settings, backups: after.backups },
    { groups: before.groups, settings: before.settings, backups: before.backups },
  );
}

async function pageOf(context) {
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  return { page, errors };
}

/**
 * The road on a profile kept on disk: `seed` puts the old book in before the page's first open;
 * the open shows all of it, one card is answered, and after a restart of the browser the stored
 * database is as the browser was closed on it, and the book holds the same and the answer. Hands
 * the restarted page to `then`.
 */
async function oldBookRoad(baseUrl, seed, then) {
  const dir = await mkdtemp(path.join(tmpdir(), "quillpad-e2e-old-layout-"));
  try {
    const now = Date.now();
    const book = oldBook(now);
    let context = await openProfile(dir);
    let { page, errors } = await pageOf(context);
    await page.goto(`${baseUrl}${plainPath}`);
    await seed(page, oldTexts(book));

    await page.goto(`${baseUrl}#/`);
    await page.waitForSelector(frame);
    const opened = await storedBook(page);
    assert.deepEqual(opened, expectedBook(book), "the book as the first open finds it");
    await assertBookShown(page, baseUrl, book, 0, "the first open");

    const from = Date.now();
    const answered = await answerOneCard(page, baseUrl, opened.words);
    const to = Date.now();
    const withAnswer = await storedBook(page);
    assertAnswerStored(opened, withAnswer, answered, from, to);
    const held = await storedDatabase(page);
    assert.deepEqual(errors, []);
    await context.close();

    context = await openProfile(dir);
    ({ page, errors } = await pageOf(context));
    await page.goto(`${baseUrl}#/`);
    await page.waitForSelector(frame);
    // The book was moved (if at all) on the first open: this one finds it and writes nothing.
    assert.deepEqual(await storedDatabase(page), held, "the stored database after the restart");
    assert.deepEqual(await storedBook(page), withAnswer, "the book after the restart");
    // The words as answered; the earlier logs, with the one answer of today beside them.
    const afterAnswer = { ...book, words: withAnswer.words };
    await assertBookShown(page, baseUrl, afterAnswer, 1, "after the restart");
    await then?.(page, book);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

test("a book in the old IndexedDB layout opens whole, takes an answer and keeps it across a restart", async ({
  baseUrl,
}) => {
  await oldBookRoad(
    baseUrl,
    async (page, texts) => {
      await seedOldLayout(page, { texts });
    },
    async (page, book) => {
      // The older backup brought over restores its own book: two words, one group.
      await page.goto(`${baseUrl}#/settings`);
      const row = page.locator(".backup-list li", { hasText: olderBackup });
      await row.getByRole("button", { name: "恢复" }).click();
      await page
        .getByRole("dialog", { name: "恢复这份备份？" })
        .getByRole("button", { name: "确认恢复" })
        .click();
      await page.locator(".toast__message", { hasText: "已恢复备份" }).first().waitFor();
      await page.waitForSelector(".settings-page .panel__count:text('2 词条')", {
        timeout: 15_000,
      });
      const restored = await storedBook(page);
      const kept = JSON.parse(book.backups[olderBackup].data);
      assert.deepEqual(restored.words, [...kept.words].sort(byId), "the restored words");
      assert.deepEqual(restored.groups, kept.groups, "the restored groups");
      assert.deepEqual(restored.logs, [], "the restored logs");
    },
  );
});

test("a book an earlier version kept in local storage opens whole and keeps an answer across a restart", async ({
  baseUrl,
}) => {
  await oldBookRoad(
    baseUrl,
    async (page, texts) => {
      await seedLocalStorage(page, texts);
    },
    async (page) => {
      // Once moved, local storage no longer holds the book: nothing there could come back later.
      assert.deepEqual(await localTexts(page), [null, null]);
    },
  );
});
