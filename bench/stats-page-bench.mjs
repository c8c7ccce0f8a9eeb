// Statistics page benchmark in the desktop window: prints figures, not a test.
//
//   ./bench/stats-page-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]   (runs this under Xvfb)
//
// The data folder holds 7,100 words (7,022 made-up words imported with quillpad-cmd before the
// program first starts, in mixed learning states, plus the 78 seed words that its first boot
// imports) and 100,000 review logs over the last year, written with quillpad-cmd's
// submit_review, one answer per call, as the page writes them. The folder lives under TMPDIR
// (the script points it at /dev/shm), since 100,000 committed transactions on a disk would take
// minutes of fsync.
//
// In the window the figure is the statistics page's first render: the page is loaded afresh at
// the settings route (so the statistics store is empty), then the bench switches to "#/stats"
// and measures, in the page, the time until the ledger is on screen (the page's root is there)
// and the frame after it. That covers the store's three reads through the bridge, the
// computation and the drawing. Beside it, from the same page: one `list_review_logs` call alone
// (round trip and parse of all logs) and one `list_words` call alone.
import { randomUUID } from "node:crypto";
import { existsSync } from "node:fs";
import path from "node:path";
import {
  freshFolders,
  origin,
  runCommands,
  startProgram,
  waitForFrame,
} from "../tests/desktop/program.mjs";
import { freshState } from "./word-records.mjs";
import { printFigures as printFiguresAs, quantile } from "./figures.mjs";

const [program, cmdBinary] = process.argv.slice(2, 4).map((p) => path.resolve(p ?? ""));
const bookSize = 7100;
const seedCount = 78;
const logCount = 100_000;
const historyDays = 365;
const dayMs = 86_400_000;
const rounds = Number(process.env.BENCH_ROUNDS ?? 10);
const targetMs = 300;
const batch = 20_000;

if (!existsSync(program) || !existsSync(cmdBinary)) {
  console.error("usage: node stats-page-bench.mjs path/to/quillpad path/to/quillpad-cmd");
  process.exit(2);
}

// --- The data folder ---------------------------------------------------------------------------

/** The same pseudo-random sequence on every run. */
function sequence(seed) {
  return () => (seed = (seed * 48271) % 2147483647) / 2147483647;
}

function state(next, now) {
  const fresh = freshState(now);
  if (next() < 0.2) return fresh;
  const reviewed = Math.round(now - next() * 60 * dayMs);
  return {
    ...fresh,
    weight: 0.25 + next() * 7.75,
    stabilityDays: 0.25 + next() * 30,
    intervalDays: 1 + next() * 40,
    repetitions: Math.floor(next() * 6),
    attemptCount: 1 + Math.floor(next() * 20),
    lastReviewedAt: reviewed,
    lastResult: "correct",
    nextReviewAt: Math.round(reviewed + next() * 40 * dayMs),
  };
}

function bookWords(next, now) {
  return Array.from({ length: bookSize - seedCount }, (_, i) => {
    const word = `quillpad stats bench ${i + 1}`;
    return {
      id: `w_${randomUUID()}`,
      word,
      normalizedWord: word,
      meanings: [`统计基准词 ${i + 1}`],
      acceptedAnswers: [],
      phonetic: null,
      exampleSentence: null,
      notes: null,
      category: "基准测试",
      tags: [],
      difficulty: 3,
      ...state(next, now),
      createdAt: now - historyDays * dayMs,
      updatedAt: now,
      enabled: next() < 0.95,
      studyEnabled: true,
      groupId: null,
      mark: "none",
      dictationEnabled: true,
      dictationState: state(next, now),
    };
  });
}

const results = ["correct", "correct", "correct", "correct", "correct_with_hint", "wrong", "wrong", "skipped"];

/** 100,000 answers over the last year in time order, each a submit_review call. */
function reviewCalls(next, words, now) {
  const start = now - historyDays * dayMs;
  const times = Array.from({ length: logCount }, () => Math.round(start + next() * (now - start)));
  times.sort((a, b) => a - b);
  return times.map((reviewedAt, i) => {
    const word = words[Math.floor(next() * words.length)];
    return [
      "submit_review",
      {
        word,
        log: {
          id: `log_${String(i).padStart(6, "0")}`,
          wordId: word.id,
          result: results[Math.floor(next() * results.length)],
          hintUsed: false,
          answerText: word.word,
          expectedAnswer: word.word,
          weightBefore: word.weight,
          weightAfter: word.weight,
          intervalBefore: word.intervalDays,
          intervalAfter: word.intervalDays,
          reviewedAt,
        },
      },
    ];
  });
}

// --- Figures -----------------------------------------------------------------------------------

const printFigures = (label, values) => printFiguresAs(label, values, { width: 52 });

// In the page: switch to the ledger and time it until its root is in the document (a
// MutationObserver ends the wait at the change itself), then the frame after it.
const firstRenderObserved = `
  const start = performance.now();
  const ready = await new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (document.querySelector(".stats-page")) {
        observer.disconnect();
        resolve(performance.now() - start);
      }
    });
    observer.observe(document.getElementById("root"), { childList: true, subtree: true });
    setTimeout(() => { observer.disconnect(); resolve(null); }, 30000);
    location.hash = "#/stats";
  });
  if (ready === null) return null;
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return { ready, painted: performance.now() - start };`;

const timedCall = (command) => `
  const times = [];
  let count = 0;
  for (let i = 0; i < 5; i += 1) {
    const t0 = performance.now();
    const rows = await window.__QUILLPAD__.invoke(${JSON.stringify(command)}, ${command === "list_review_logs" ? "{ since: null }" : "{}"});
    times.push(performance.now() - t0);
    count = rows.length;
  }
  return { times: times.slice(1), count };`;

// The statistics store's three reads together, as its refresh makes them.
const storeReads = `
  const times = [];
  for (let i = 0; i < 4; i += 1) {
    const t0 = performance.now();
    await Promise.all([
      window.__QUILLPAD__.invoke("list_words", {}),
      window.__QUILLPAD__.invoke("list_review_logs", { since: null }),
      window.__QUILLPAD__.invoke("list_groups", {}),
    ]);
    times.push(performance.now() - t0);
  }
  return { times: times.slice(1) };`;

async function main() {
  const folders = freshFolders("quillpad-stats-bench-");
  try {
    const now = Date.now();
    const next = sequence(23);
    const words = bookWords(next, now);
    const t0 = performance.now();
    const [imported] = runCommands(cmdBinary, folders.appDir, [
      ["import_words", { words, replaceState: true }],
    ]);
    const calls = reviewCalls(next, words, now);
    for (let i = 0; i < calls.length; i += batch) {
      runCommands(cmdBinary, folders.appDir, calls.slice(i, i + batch));
    }
    console.log(
      `imported ${imported.inserted} words and wrote ${calls.length} review logs with quillpad-cmd ` +
        `in ${((performance.now() - t0) / 1000).toFixed(1)} s; the first boot adds the seed words`,
    );
    // The command without the window: quillpad-cmd's whole run (start, database, the rows
    // written as JSON text), as the bench's Node reads its answer.
    const native = [];
    for (let i = 0; i < 4; i += 1) {
      const t1 = performance.now();
      runCommands(cmdBinary, folders.appDir, [["list_review_logs", { since: null }]]);
      native.push(performance.now() - t1);
    }

    const app = await startProgram(program, folders.env);
    const s = app.session;
    try {
      await waitForFrame(s, 60000);
      const counts = await s.runAsync(`
        return [(await window.__QUILLPAD__.invoke("list_words", {})).length,
                (await window.__QUILLPAD__.invoke("list_review_logs", { since: null })).length];`);
      console.log(`in the window: ${counts.value[0]} words, ${counts.value[1]} review logs`);
      if (counts.value[0] !== bookSize || counts.value[1] !== logCount)
        throw new Error(`expected ${bookSize} words and ${logCount} logs`);

      const ready = [];
      const painted = [];
      for (let i = 0; i < rounds + 1; i += 1) {
        // A fresh page load at a page without statistics: the store starts empty.
        // The query differs on every round, so each is a full page load.
        await s.navigate(`${origin}/?round=${i}#/settings`);
        await waitForFrame(s, 60000);
        await s.waitFor(`return location.hash === "#/settings" && document.querySelector(".stats-page") === null`);
        // Let the boot's own work settle before the clock starts.
        await s.runAsync(`await new Promise((resolve) => setTimeout(resolve, 500)); return true;`);
        const sample = (await s.runAsync(firstRenderObserved)).value;
        if (!sample) throw new Error("the statistics page did not show within 30 s");
        if (i === 0) continue; // warm-up
        ready.push(sample.ready);
        painted.push(sample.painted);
      }
      const logs = (await s.runAsync(timedCall("list_review_logs"))).value;
      const list = (await s.runAsync(timedCall("list_words"))).value;
      const reads = (await s.runAsync(storeReads)).value;
      const shown = await s.run(`
        const cards = [...document.querySelectorAll(".stat-strip--six .stat-card__value")];
        return cards.map((card) => card.textContent);`);
      console.log(`ledger shown: ${shown.join(" | ")}`);

      console.log(
        `\nstatistics page, first render in the desktop window, ${bookSize} words and ${logCount} logs, ${ready.length} loads:`,
      );
      printFigures('"#/stats" to the ledger in the document', ready);
      printFigures('"#/stats" to the frame after it', painted);
      printFigures(`list_review_logs alone (${logs.count} logs)`, logs.times);
      printFigures(`list_words alone (${list.count} words)`, list.times);
      printFigures("the store's three reads together", reads.times);
      printFigures("list_review_logs in quillpad-cmd (no window)", native.slice(1));
      const median = quantile(ready, 0.5);
      const logsMedian = quantile(logs.times, 0.5);
      console.log(
        `\nlist_review_logs is ${((logsMedian / median) * 100).toFixed(0)}% of the first render.` +
          `\ntarget: median under ${targetMs} ms; measured ${median.toFixed(1)} ms ` +
          `(${(median / targetMs).toFixed(2)} of the target): ${median < targetMs ? "met" : "NOT met"}`,
      );
    } finally {
      await app.close();
    }
  } finally {
    folders.remove();
  }
}

await main();
