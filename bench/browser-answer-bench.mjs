// Answer and next-card benchmark in browser mode: prints figures, not a test.
//
//   ./bench/browser-answer-bench.sh
//
// BENCH_CARDS (30) cards per pass; BENCH_PASS_SECONDS (45): a pass ends after that long once it
// has 5 cards, so that a slow book keeps the run near ten minutes on an idle machine;
// BENCH_ROUNDS (3) statistics page loads; BENCH_WEB_DIR (web/ of this checkout) the web folder to
// build and serve. BENCH_BEFORE_WEB_DIR names a second web folder (an export of an earlier commit,
// with node_modules linked in): the first open of every book is then measured on both pages in the
// same run, BENCH_FIRST_OPENS (2) times each, the two taking turns; BENCH_FIRST_OPEN_ONLY=1 stops
// there.
//
// The page is the one browser mode serves: BENCH_WEB_DIR's dist/ (built there first when it is
// missing or older than the sources), on a loopback port as the end-to-end runs serve it, in
// Debian's chromium through playwright-core. Each book gets a fresh profile, and is put there in
// the browser store's old layout before the page first runs on it: one JSON text of the whole book
// under "quillpad.webdb.v1" in IndexedDB "quillpad" version 1, store "entries" (see
// web/e2e/old-layout.mjs), with "seed_imported" set, so the first boot adds no seed words. The
// books: 200 and 7,100 words of the exam packs (bench/exam-book.mjs), the 7,100 words with 150,000
// review logs over the past year (every log with the fields the page writes, ids and unrounded
// weights: about 54 MB of text; the run prints each book's size), and for the statistics page the
// 7,100 words with 100,000 logs. The browser is closed after the seeding and started again.
//
// Figures, per book:
// - the first open: from the navigation's start (the page's time origin) to the app frame being in
//   the document (the boot is done: the store is open, and whatever it moves on a first open is
//   moved), and to the Today page's figures being in the document and the frame after them drawn
//   ("usable"). This is the first open of a book in the old layout; a store that keeps another
//   layout moves the book over within it. One sample per book; then the same for one reload.
// - one word-list read from the page: `gateway.listWords()` of the store the page runs (its own
//   code, built from the same sources into the probe module the end-to-end runs use), timed inside
//   the page on the idle Today page: what the store costs to hand over the word list at that size.
// - in endless practice ("进入无尽模式"), for each card after 2 warm-up cards, the bench
//   types a wrong answer and presses Enter: Enter (as the window's first key listener sees it) to
//   `.feedback__stamp` in the document, and to the frame after it. Then "下一题", clicked from
//   inside the page as soon as the feedback shows (one pass) or 600 ms after it (a second pass): the
//   click to the next card's answer line taking input (enabled, empty, focused), with the steps the
//   page marks on its performance timeline.
// - the statistics page's first render with 100,000 logs, as bench/stats-page-bench.mjs measures
//   it in the desktop window: a fresh load at "#/settings" (once it shows the word count and half
//   a second more), then "#/stats" to the ledger in the document and the frame after it. Every
//   load counts: the first open and the reload before them have warmed the page's code.
// The targets compare the books with each other and with the word-list read; the load average is
// printed at the start and the end.
import { execFileSync, spawnSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import {
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { examWords } from "./exam-book.mjs";
import { freshState } from "./word-records.mjs";
import { ms, quantile } from "./figures.mjs";
import { openProfile, probe } from "../web/e2e/harness.mjs";
import { bookKey, seedOldLayout } from "../web/e2e/old-layout.mjs";
import { servePage } from "../web/e2e/page-server.mjs";

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const webDir = path.resolve(process.env.BENCH_WEB_DIR ?? path.join(root, "web"));
const beforeWebDir = process.env.BENCH_BEFORE_WEB_DIR
  ? path.resolve(process.env.BENCH_BEFORE_WEB_DIR)
  : null;
const firstOpenRounds = Number(process.env.BENCH_FIRST_OPENS ?? 2);
const firstOpenOnly = process.env.BENCH_FIRST_OPEN_ONLY === "1";
const cards = Number(process.env.BENCH_CARDS ?? 30);
const passSeconds = Number(process.env.BENCH_PASS_SECONDS ?? 45);
const leastCards = 5;
const statsRounds = Number(process.env.BENCH_ROUNDS ?? 3);
const warmUp = 2;
const listReads = 5;
const pauseMs = 600;
const dayMs = 86_400_000;
const historyDays = 365;
const wrongAnswer = "zzzq";
const timeout = 180_000;
const targets = { answer: 1.5, nextToBook: 1.5, nextToRead: 1.2 };

const loadavg = () => readFileSync("/proc/loadavg", "utf8").trim().split(" ").slice(0, 3).join(" ");
const median = (values) => quantile(values, 0.5);
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const count = (n) => n.toLocaleString("en-US");

function figureLine(label, values, width = 50) {
  if (values.length === 0 || values.some((v) => !Number.isFinite(v))) {
    return `  ${label.padEnd(width)} (not measured)`;
  }
  return (
    `  ${label.padEnd(width)} median ${ms(median(values))}   p90 ${ms(quantile(values, 0.9))}` +
    `   max ${ms(Math.max(...values))}   (n=${values.length})`
  );
}

/** One figure line per `[label, key]`: the samples' values under that key. */
function figureLines(samples, rows) {
  for (const [label, key] of rows) console.log(figureLine(label, samples.map((x) => x[key])));
}

// --- The page build ----------------------------------------------------------------------------

/** The newest modification time under `target` (a file or a folder). */
function newestChange(target) {
  if (!existsSync(target)) return 0;
  const info = statSync(target);
  if (!info.isDirectory()) return info.mtimeMs;
  return readdirSync(target).reduce(
    (newest, name) => Math.max(newest, newestChange(path.join(target, name))),
    info.mtimeMs,
  );
}

/** Builds `webDir`'s dist/ unless it is there and newer than everything it is built from. */
function ensureBuilt(webDir) {
  const built = path.join(webDir, "dist", "index.html");
  const sources = ["src", "public", "sw", "index.html", "vite.config.ts", "package.json"];
  const newest = Math.max(...sources.map((name) => newestChange(path.join(webDir, name))));
  if (existsSync(built) && statSync(built).mtimeMs >= newest) return "up to date";
  const run = spawnSync("npm", ["run", "build"], {
    cwd: webDir,
    stdio: ["ignore", "pipe", "pipe"],
  });
  if (run.status !== 0) {
    process.stderr.write(run.stdout);
    process.stderr.write(run.stderr);
    throw new Error(`npm run build failed in ${webDir}`);
  }
  return "built now";
}

// --- The books ---------------------------------------------------------------------------------

/** The same pseudo-random sequence on every run. */
function sequence(seed) {
  return () => (seed = (seed * 48271) % 2147483647) / 2147483647;
}

/** A plausible wrong spelling of `word`: a letter left out of its middle. */
function misspelt(word) {
  const at = Math.floor(word.length / 2);
  return word.length > 2 ? word.slice(0, at) + word.slice(at + 1) : `${word}x`;
}

/** How the answers fall: each result up to its share of the whole, in this order. */
const resultShares = [
  ["correct", 0.62],
  ["correct_with_hint", 0.72],
  ["wrong", 0.92],
  ["skipped", 1],
];

/**
 * `words` with `logCount` answers over the past year, in time order, each one a step of a simple
 * scheduler over the word's state, and every word carrying the state its answers left.
 */
function withHistory(words, logCount, seed, now) {
  const next = sequence(seed);
  const start = now - historyDays * dayMs;
  const times = Array.from({ length: logCount }, () =>
    Math.round(start + next() * (now - 3_600_000 - start)),
  ).sort((a, b) => a - b);
  const states = new Map();
  const logs = times.map((reviewedAt) => {
    const word = words[Math.floor(next() * words.length)];
    const s = states.get(word.id) ?? { ...freshState(0), weight: word.weight };
    states.set(word.id, s);
    const roll = next();
    const [result] = resultShares.find(([, upTo]) => roll < upTo);
    const before = { weight: s.weight, interval: s.intervalDays };
    if (result === "wrong") {
      s.weight = Math.min(8, s.weight * 2.2);
      s.intervalDays = 10 / 1440;
      s.repetitions = 0;
      s.consecutiveCorrect = 0;
      s.wrongCount += 1;
    } else if (result !== "skipped") {
      const hinted = result === "correct_with_hint";
      s.weight = Math.max(0.25, s.weight * (hinted ? 0.85 : 0.65));
      s.intervalDays = Math.min(60, Math.max(1, Math.round(s.intervalDays * (hinted ? 1.5 : 2.5))));
      s.repetitions += 1;
      s.consecutiveCorrect += 1;
      s.correctCount += 1;
      if (hinted) s.hintCount += 1;
    }
    if (result !== "skipped") {
      s.attemptCount += 1;
      s.lastResult = result;
      s.lastReviewedAt = reviewedAt;
    }
    return {
      id: `log_${randomUUID()}`,
      wordId: word.id,
      result,
      hintUsed: result === "correct_with_hint",
      answerText: result === "skipped" ? "" : result === "wrong" ? misspelt(word.word) : word.word,
      expectedAnswer: word.word,
      weightBefore: before.weight,
      weightAfter: s.weight,
      intervalBefore: before.interval,
      intervalAfter: s.intervalDays,
      reviewedAt,
    };
  });
  const reviewed = words.map((word) => {
    const s = states.get(word.id);
    if (!s?.lastReviewedAt) return { ...word, createdAt: start, updatedAt: start };
    const { lastReviewedAt, lastResult, ...state } = s;
    return {
      ...word,
      ...state,
      stabilityDays: Math.max(0.25, s.intervalDays),
      lastReviewedAt,
      lastResult,
      nextReviewAt: Math.round(lastReviewedAt + s.intervalDays * dayMs),
      createdAt: start,
      updatedAt: lastReviewedAt,
    };
  });
  return { words: reviewed, logs };
}

/** A book in the old layout's shape: the text stored under "quillpad.webdb.v1". */
function bookText({ words, logs = [] }) {
  return JSON.stringify({
    words,
    groups: [],
    logs,
    settings: { seed_imported: "true" },
  });
}

function makeBooks(now) {
  const exam = examWords(7100, now);
  const withLogs = withHistory(exam, 150_000, 23, now);
  const forStats = withHistory(exam, 100_000, 41, now);
  return [
    { name: "200 words", file: "small", words: examWords(200, now), logs: [] },
    { name: "7,100 words", file: "exam", words: exam, logs: [] },
    { name: "7,100 words + 150,000 logs", file: "history", ...withLogs },
    {
      name: "7,100 words + 100,000 logs",
      file: "stats",
      ...forStats,
      statsOnly: true,
    },
  ];
}

// --- In the page -------------------------------------------------------------------------------

// Before any script of the page runs: notes when the frame and the Today page's figures come into
// the document, and the frame after the figures.
const openMarksScript = () => {
  if (globalThis.location.pathname !== "/") return;
  const marks = (globalThis.__benchOpen = {});
  const observer = new globalThis.MutationObserver(() => {
    const document = globalThis.document;
    if (
      marks.frame === undefined &&
      document.querySelector(".app-shell nav[aria-label='主导航']")
    ) {
      marks.frame = globalThis.performance.now();
    }
    if (marks.page === undefined && document.querySelector(".dashboard .stat-card__value")) {
      marks.page = globalThis.performance.now();
      observer.disconnect();
      globalThis.requestAnimationFrame(() =>
        globalThis.requestAnimationFrame(() => (marks.painted = globalThis.performance.now())),
      );
    }
  });
  observer.observe(globalThis.document, { childList: true, subtree: true });
};

/** Loads (or reloads) the page at the Today page; its marks, in ms from the navigation's start. */
async function timedOpen(page, go) {
  await go();
  await page.waitForFunction(() => globalThis.__benchOpen?.painted !== undefined, null, {
    timeout,
    polling: 50,
  });
  return page.evaluate(() => globalThis.__benchOpen);
}

// On the study page: Enter in the answer line to the stamp in the document (and the frame after
// it), and a click on "下一题" to the next card's answer line taking input, checked on every change
// of the page and on focus. The store's marks split both.
const studyProbeScript = () => {
  const document = globalThis.document;
  const performance = globalThis.performance;
  const bench = (globalThis.__answerBench = {
    enterAt: null,
    clickAt: null,
    answers: [],
    cards: [],
  });
  const markAt = (step) =>
    performance.getEntriesByName(`quillpad:next-card:${step}`).at(-1)?.startTime ?? NaN;
  const input = () => document.querySelector("#study-answer");
  const check = () => {
    if (bench.enterAt !== null && document.querySelector(".feedback__stamp")) {
      const start = bench.enterAt;
      const shown = performance.now();
      const early = markAt("early");
      bench.enterAt = null;
      const sample = {
        shown: shown - start,
        stored: early >= start ? early - start : NaN,
      };
      bench.answers.push(sample);
      globalThis.requestAnimationFrame(() =>
        globalThis.requestAnimationFrame(() => (sample.painted = performance.now() - start)),
      );
    }
    if (bench.clickAt === null) return;
    const field = input();
    if (
      !(field instanceof globalThis.HTMLInputElement) ||
      field.disabled ||
      field.value !== "" ||
      document.activeElement !== field
    ) {
      return;
    }
    const start = bench.clickAt;
    const now = performance.now();
    bench.clickAt = null;
    bench.cards.push({
      ready: now - start,
      wait: markAt("data") - start,
      pick: markAt("drawn") - markAt("data"),
      render: now - markAt("drawn"),
    });
  };
  globalThis.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter" || event.target !== input() || bench.enterAt !== null) return;
      if (document.querySelector(".feedback__stamp")) throw new Error("a stamp before the answer");
      bench.enterAt = performance.now();
    },
    true,
  );
  document.addEventListener(
    "click",
    (event) => {
      const target =
        event.target instanceof globalThis.Element ? event.target.closest("button") : null;
      if (target && target.textContent.trim() === "下一题") bench.clickAt = performance.now();
    },
    true,
  );
  new globalThis.MutationObserver(check).observe(document.body, {
    subtree: true,
    childList: true,
    attributes: true,
    characterData: true,
  });
  document.addEventListener("focusin", check, true);
};

// Arms a click on "下一题" from inside the page, `pause` ms after the feedback first shows (at
// once for 0), so that no round trip of the test's channel stands between the two.
const armClickScript = (pause) => {
  const document = globalThis.document;
  const nextButton = () =>
    [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "下一题");
  const observer = new globalThis.MutationObserver(() => {
    const target = nextButton();
    if (!target || document.querySelector(".feedback__stamp") === null) return;
    observer.disconnect();
    if (pause > 0) globalThis.setTimeout(() => nextButton()?.click(), pause);
    else target.click();
  });
  observer.observe(document.body, { subtree: true, childList: true });
};

const answering = (page) =>
  page.waitForFunction(
    () => {
      const field = globalThis.document.querySelector("#study-answer");
      return (
        field instanceof globalThis.HTMLInputElement &&
        !field.disabled &&
        field.value === "" &&
        globalThis.document.activeElement === field
      );
    },
    null,
    { timeout, polling: 20 },
  );

async function cardPass(page, pause) {
  await page.evaluate(() => {
    globalThis.__answerBench.answers = [];
    globalThis.__answerBench.cards = [];
  });
  // A slow book gets fewer cards: the pass ends after the time budget once it has a few.
  let budgetFrom = performance.now();
  for (let i = 0; i < warmUp + cards; i += 1) {
    if (i === warmUp) budgetFrom = performance.now();
    const measured = i - warmUp;
    if (measured >= leastCards && performance.now() - budgetFrom > passSeconds * 1000) break;
    await answering(page);
    await page.keyboard.type(wrongAnswer);
    await page.evaluate(armClickScript, pause);
    await page.keyboard.press("Enter");
    await page.waitForFunction((n) => globalThis.__answerBench.cards.length >= n, i + 1, {
      timeout,
      polling: 20,
    });
  }
  await page.waitForTimeout(100); // the last stamp's frame
  const { answers, cards: drawn } = await page.evaluate(() => globalThis.__answerBench);
  return { answers: answers.slice(warmUp), cards: drawn.slice(warmUp) };
}

/** The probe's store in the page: `listWords` timed, after one read that is not counted. */
const timeWordList = (page) =>
  probe(
    page,
    async (m, reads) => {
      const times = [];
      let words = 0;
      for (let i = 0; i < reads + 1; i += 1) {
        const t0 = globalThis.performance.now();
        words = (await m.gateway.listWords()).length;
        if (i >= 1) times.push(globalThis.performance.now() - t0);
      }
      const t1 = globalThis.performance.now();
      const logs = (await m.gateway.listReviewLogs()).length;
      return { times, words, logs, logRead: globalThis.performance.now() - t1 };
    },
    listReads,
  );

// The statistics page's first render, as the desktop benchmark times it: the hash changes to the
// ledger, and a MutationObserver ends the wait at the change that puts its root in the document.
const statsFirstRender = () =>
  new Promise((resolve) => {
    const document = globalThis.document;
    const start = globalThis.performance.now();
    const observer = new globalThis.MutationObserver(() => {
      if (!document.querySelector(".stats-page")) return;
      observer.disconnect();
      const ready = globalThis.performance.now() - start;
      globalThis.requestAnimationFrame(() =>
        globalThis.requestAnimationFrame(() =>
          resolve({ ready, painted: globalThis.performance.now() - start }),
        ),
      );
    });
    observer.observe(document.getElementById("root"), {
      childList: true,
      subtree: true,
    });
    globalThis.setTimeout(() => {
      observer.disconnect();
      resolve(null);
    }, 60_000);
    globalThis.location.hash = "#/stats";
  });

// --- One book ----------------------------------------------------------------------------------

/** A fresh profile holding `book` in the old layout; the browser that seeded it is closed. */
async function seededProfile(baseUrl, book) {
  const dir = mkdtempSync(path.join(tmpdir(), "quillpad-bench-profile-"));
  const context = await openProfile(dir);
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`${baseUrl}__bench__/blank.txt`);
    await seedOldLayout(page, {
      urls: { [bookKey]: `/__bench__/${book.file}.json` },
    });
  } finally {
    await context.close();
  }
  return dir;
}

async function openBook(context, baseUrl, book, { again: reload = true } = {}) {
  await context.addInitScript(openMarksScript);
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const first = await timedOpen(page, () => page.goto(`${baseUrl}#/`, { waitUntil: "commit" }));
  const shown = `共 ${book.words.length} 个词条`;
  await page.waitForFunction(
    (text) => globalThis.document.querySelector(".dashboard")?.textContent?.includes(text),
    shown,
    { timeout },
  );
  if (!reload) return { first };
  const again = await timedOpen(page, () => page.reload({ waitUntil: "commit" }));
  await page.waitForTimeout(1000);
  const read = await timeWordList(page);
  if (read.words !== book.words.length || read.logs !== book.logs.length) {
    throw new Error(
      `${book.name}: the store lists ${read.words} words and ${read.logs} logs, ` +
        `not ${book.words.length} and ${book.logs.length}`,
    );
  }
  return { page, errors, first, again, read };
}

async function studyFigures(page, baseUrl) {
  await page.goto(`${baseUrl}#/study`);
  await page.getByRole("button", { name: "进入无尽模式" }).click({ timeout });
  await answering(page);
  await page.evaluate(studyProbeScript);
  const atOnce = await cardPass(page, 0);
  const paused = await cardPass(page, pauseMs);
  return { atOnce, paused };
}

async function statsFigures(page, baseUrl, book) {
  const ready = [];
  const painted = [];
  for (let i = 0; i < statsRounds; i += 1) {
    // A full load at a page without statistics (the query differs each round): the store starts
    // empty. The settings page has read the word book once it shows the count.
    await page.goto(`${baseUrl}?round=${i}#/settings`);
    await page.waitForFunction(
      (text) =>
        [...globalThis.document.querySelectorAll(".settings-page .panel__count")].some(
          (el) => el.textContent === text,
        ),
      `${book.words.length} 词条`,
      { timeout },
    );
    await page.waitForTimeout(500);
    const sample = await page.evaluate(statsFirstRender);
    if (!sample) throw new Error("the statistics page did not show within 60 s");
    ready.push(sample.ready);
    painted.push(sample.painted);
  }
  const reads = await probe(page, async (m) => {
    const times = [];
    const logs = [];
    for (let i = 0; i < 2; i += 1) {
      const t0 = globalThis.performance.now();
      await Promise.all([
        m.gateway.listWords(),
        m.gateway.listReviewLogs(),
        m.gateway.listGroups(),
      ]);
      times.push(globalThis.performance.now() - t0);
      const t1 = globalThis.performance.now();
      await m.gateway.listReviewLogs();
      logs.push(globalThis.performance.now() - t1);
    }
    return { times, logs };
  });
  return { ready, painted, reads };
}

/** The first open alone: a fresh profile holding `book` in the old layout, opened once. */
async function firstOpenOnce(baseUrl, book) {
  const dir = await seededProfile(baseUrl, book);
  const context = await openProfile(dir);
  try {
    return (await openBook(context, baseUrl, book, { again: false })).first;
  } finally {
    await context.close();
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

/**
 * The first open of every book on the page before a change and on the page after it, in one run:
 * `firstOpenRounds` rounds, the two pages taking turns (which goes first alternates), so that a
 * change of the machine's load falls on both.
 */
async function compareFirstOpens(pages, books) {
  const frames = books.map(() => pages.map(() => []));
  for (let round = 0; round < firstOpenRounds; round += 1) {
    for (const [b, book] of books.entries()) {
      const order = round % 2 === 0 ? [0, 1] : [1, 0];
      for (const p of order) {
        frames[b][p].push((await firstOpenOnce(pages[p].baseUrl, book)).frame);
      }
    }
    console.log(`  round ${round + 1} of ${firstOpenRounds} done (load average ${loadavg()})`);
  }
  console.log(
    `\nfirst open in the old layout, before and after (ms from the navigation's start to the ` +
      `frame; median of ${firstOpenRounds}, every sample in brackets):`,
  );
  for (const [b, book] of books.entries()) {
    const [before, after] = frames[b].map((values) => median(values));
    const samples = frames[b].map((values) => values.map((v) => ms(v)).join(", "));
    console.log(
      `  ${book.name.padEnd(30)} before ${ms(before)} [${samples[0]}]   after ${ms(after)} ` +
        `[${samples[1]}]   ${(after / before).toFixed(2)}×`,
    );
  }
}

async function runBook(baseUrl, book) {
  const dir = await seededProfile(baseUrl, book);
  const context = await openProfile(dir);
  try {
    const opened = await openBook(context, baseUrl, book);
    const result = { ...opened };
    if (book.statsOnly) result.stats = await statsFigures(opened.page, baseUrl, book);
    else result.study = await studyFigures(opened.page, baseUrl);
    if (opened.errors.length > 0) throw new Error(`page errors: ${opened.errors.join("; ")}`);
    return result;
  } finally {
    await context.close();
    rmSync(dir, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
  }
}

// --- The report --------------------------------------------------------------------------------

function targetLine(label, value, base, limit) {
  const ratio = value / base;
  return (
    `  ${label.padEnd(72)} ${ratio.toFixed(2)}× (limit ${limit.toFixed(1)}×): ` +
    (ratio <= limit ? "met" : "NOT met")
  );
}

function report(books, results) {
  const row = (label, text) => console.log(`  ${label.padEnd(30)} ${text}`);
  console.log("\nfirst open in the old layout (ms from the navigation's start; one sample each):");
  console.log(
    `  ${"book".padEnd(30)} ${"frame (boot done)".padStart(18)} ${"Today usable".padStart(14)}` +
      `   a reload after it: frame / usable`,
  );
  for (const [i, book] of books.entries()) {
    const { first, again } = results[i];
    row(
      book.name,
      `${ms(first.frame).padStart(18)} ${ms(first.painted).padStart(14)}` +
        `   ${ms(again.frame)} / ${ms(again.painted)}`,
    );
  }

  console.log(
    `\none word-list read from the page: the page's store, gateway.listWords(), idle Today page:`,
  );
  for (const [i, book] of books.entries())
    console.log(figureLine(book.name, results[i].read.times, 30));

  const study = books.map((book, i) => [book, results[i].study]).filter(([, s]) => s);
  console.log(`\nanswer: a wrong answer typed, Enter to .feedback__stamp (both passes together):`);
  for (const [book, s] of study) {
    const answers = [...s.atOnce.answers, ...s.paused.answers];
    console.log(`  ${book.name}`);
    figureLines(answers, [
      ["  Enter to the stamp in the document", "shown"],
      ["  Enter to the frame after it", "painted"],
      ["  of it: Enter to the answer stored (page mark)", "stored"],
    ]);
  }
  for (const [key, label] of [
    ["atOnce", '"下一题" clicked as soon as the feedback shows'],
    ["paused", `"下一题" clicked ${pauseMs} ms after the feedback shows`],
  ]) {
    console.log(`\nnext card, ${label}: the click to the answer line taking input:`);
    for (const [book, s] of study) {
      const samples = s[key].cards;
      console.log(`  ${book.name}`);
      figureLines(samples, [
        ["  click to the answer line taking input", "ready"],
        ["  of it: waiting for the words", "wait"],
        ["  of it: the pick", "pick"],
        ["  of it: the render up to the focused input", "render"],
      ]);
    }
  }

  const statsIndex = books.findIndex((book) => book.statsOnly);
  const stats = results[statsIndex]?.stats;
  if (stats) {
    console.log(
      `\nstatistics page, first render in browser mode, ${books[statsIndex].name}, ${stats.ready.length} loads` +
        ` (desktop window: median 1,761 ms):`,
    );
    console.log(figureLine('"#/stats" to the ledger in the document', stats.ready));
    console.log(figureLine('"#/stats" to the frame after it', stats.painted));
    console.log(figureLine("the store's three reads together", stats.reads.times));
    console.log(figureLine("listReviewLogs alone", stats.reads.logs));
  }

  const [small, exam, history] = study.map(([, s]) => s);
  const historyRead = results[books.findIndex((b) => b.file === "history")].read.times;
  const answersOf = (s) => [...s.atOnce.answers, ...s.paused.answers].map((x) => x.shown);
  const nextOf = (s) => s.atOnce.cards.map((x) => x.ready);
  console.log("\ntargets (medians; the next card clicked at once):");
  console.log(
    targetLine(
      "answer, 7,100 words + 150,000 logs against the 200-word book",
      median(answersOf(history)),
      median(answersOf(small)),
      targets.answer,
    ),
  );
  console.log(
    targetLine(
      "next card, 7,100 words + 150,000 logs against 7,100 words without logs",
      median(nextOf(history)),
      median(nextOf(exam)),
      targets.nextToBook,
    ),
  );
  console.log(
    targetLine(
      "next card, 7,100 words + 150,000 logs against one word-list read there",
      median(nextOf(history)),
      median(historyRead),
      targets.nextToRead,
    ),
  );
  console.log(
    `  (for reference: next card clicked after ${pauseMs} ms, 7,100 words + 150,000 logs, ` +
      `${(median(history.paused.cards.map((x) => x.ready)) / median(historyRead)).toFixed(2)}× the word-list read)`,
  );
}

async function main() {
  const started = performance.now();
  console.log(`load average at the start ${loadavg()}`);
  const chromium = execFileSync("/usr/bin/chromium", ["--version"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  }).trim();
  console.log(`page: ${webDir}/dist (${ensureBuilt(webDir)}); ${chromium}, headless`);
  if (beforeWebDir) {
    console.log(`page before: ${beforeWebDir}/dist (${ensureBuilt(beforeWebDir)})`);
  }
  console.log(
    `cards: ${cards} per pass after ${warmUp} warm-up cards, or as many as ${passSeconds} s allow ` +
      `(at least ${leastCards}); statistics page: ${statsRounds} loads`,
  );

  const now = Date.now();
  const books = makeBooks(now);
  const served = mkdtempSync(path.join(tmpdir(), "quillpad-bench-books-"));
  let server;
  let before;
  try {
    writeFileSync(path.join(served, "blank.txt"), "");
    console.log(
      "\nbooks, each put into a fresh profile in the old layout (one text in IndexedDB):",
    );
    for (const book of books) {
      const text = bookText(book);
      writeFileSync(path.join(served, `${book.file}.json`), text);
      console.log(
        `  ${book.name.padEnd(30)} ${mb(Buffer.byteLength(text)).padStart(8)}  ` +
          `(${count(text.length)} characters)`,
      );
    }
    server = await servePage(webDir, { "/__bench__/": served });
    if (beforeWebDir) {
      before = await servePage(beforeWebDir, { "/__bench__/": served });
      await compareFirstOpens([before, server], books);
    }
    if (!firstOpenOnly) {
      const results = [];
      for (const book of books) {
        const t0 = performance.now();
        results.push(await runBook(server.baseUrl, book));
        console.log(`  ${book.name}: done in ${((performance.now() - t0) / 1000).toFixed(0)} s`);
      }
      report(books, results);
    }
  } finally {
    await before?.close();
    await server?.close();
    rmSync(served, { recursive: true, force: true });
  }
  console.log(
    `\nload average at the end ${loadavg()}; the run took ${((performance.now() - started) / 1000).toFixed(0)} s`,
  );
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
