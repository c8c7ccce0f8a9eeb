// Word book page benchmark in the desktop window: prints figures, not a test.
//
//   ./bench/words-page-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]   (runs this under Xvfb)
//
// The book holds 7,100 words (bench/exam-book.mjs). Three figures, all taken inside the page:
// - opening "/words" from the Today page: from the hash change to the table's rows in the
//   document, and to the frame after it. The first visit includes reading the whole book through
//   the bridge; later visits draw from the store's copy while the page reloads it.
// - one search keystroke: from the key's keydown to the table's redrawn rows, and to the frame
//   after it; the keys alternate between typing "e" (which matches most words) and Backspace.
// - scrolling: the gaps between frames while the window scrolls through the table 40 px a frame.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import {
  element,
  freshFolders,
  runCommands,
  startProgram,
  type,
  waitForFrame,
} from "../tests/desktop/program.mjs";
import { ms, printFigures as printFiguresAs, quantile } from "./figures.mjs";
import { examWords } from "./exam-book.mjs";

const [program, cmdBinary] = process.argv.slice(2, 4).map((p) => path.resolve(p ?? ""));
const bookSize = 7100;
const seedCount = 78;
const visits = 10;
const keystrokes = Number(process.env.BENCH_KEYS ?? 40);
const targets = { open: 300, keystroke: 50 };

if (!existsSync(program) || !existsSync(cmdBinary)) {
  console.error("usage: node words-page-bench.mjs path/to/quillpad path/to/quillpad-cmd");
  process.exit(2);
}

const loadavg = () => readFileSync("/proc/loadavg", "utf8").trim();

const printFigures = (label, values) => printFiguresAs(label, values, { width: 46, count: true });

// Opens "/words" from wherever the page is, and answers [to rows in the document, to the frame].
const openScript = `
  location.hash = "#/";
  await new Promise((r) => setTimeout(r, 300));
  const rows = () => document.querySelectorAll(".word-table tbody tr[data-row]").length > 0 &&
    document.querySelector(".page-head__lead")?.textContent.startsWith("共 ${bookSize} 个词条");
  const start = performance.now();
  location.hash = "#/words";
  const ready = await new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (rows()) { observer.disconnect(); resolve(performance.now() - start); }
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  const painted = await new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start))));
  // Let the page's own reload of the book settle before the next visit.
  await new Promise((r) => setTimeout(r, 400));
  return [ready, painted];`;

// Notes each keydown on the search box; the first change of the table after it ends the sample.
const keyProbe = `
  const bench = (window.__searchBench = { start: null, ready: [], painted: [] });
  const box = document.querySelector('[aria-label="搜索词库"]');
  box.addEventListener("keydown", () => { bench.start = performance.now(); }, true);
  new MutationObserver(() => {
    if (bench.start === null) return;
    const start = bench.start;
    bench.start = null;
    bench.ready.push(performance.now() - start);
    requestAnimationFrame(() => requestAnimationFrame(() => bench.painted.push(performance.now() - start)));
  }).observe(document.querySelector(".ledger-panel"), { subtree: true, childList: true, characterData: true });`;

const scrollScript = `
  window.scrollTo(0, 0);
  await new Promise((r) => requestAnimationFrame(r));
  const gaps = [];
  let last = performance.now();
  const deadline = last + 20000;
  for (let i = 0; i < 120 && performance.now() < deadline; i += 1) {
    window.scrollBy(0, 40);
    await new Promise((r) => requestAnimationFrame(r));
    const now = performance.now();
    gaps.push(now - last);
    last = now;
  }
  window.scrollTo(0, 0);
  return { gaps, scrolled: gaps.length * 40 };`;

async function main() {
  const folders = freshFolders("quillpad-words-bench-");
  try {
    const now = Date.now();
    const extra = examWords(bookSize - seedCount, now);
    const [imported] = runCommands(cmdBinary, folders.appDir, [
      ["import_words", { words: extra, replaceState: false }],
    ]);
    console.log(`imported ${imported.inserted} exam words; the first boot adds the seed words`);
    const app = await startProgram(program, folders.env);
    const s = app.session;
    try {
      await waitForFrame(s, 60000);
      const count = await s.runAsync(
        `return (await window.__QUILLPAD__.invoke("list_words", {})).length;`,
      );
      if (count.value !== bookSize) throw new Error(`the book holds ${count.value} words`);
      console.log(`words in the book: ${count.value}; load average before: ${loadavg()}`);

      const first = (await s.runAsync(openScript)).value;
      const later = [];
      for (let i = 0; i < visits; i += 1) later.push((await s.runAsync(openScript)).value);

      await s.run(keyProbe);
      const box = await element(s, '[aria-label="搜索词库"]');
      for (let i = 0; i < keystrokes; i += 1) {
        await type(s, box, i % 2 === 0 ? "e" : "\uE003");
        await s.runAsync(`
          const end = performance.now() + 5000;
          while (window.__searchBench.painted.length < ${i + 1} && performance.now() < end)
            await new Promise((r) => setTimeout(r, 10));`);
      }
      const keys = await s.run("return window.__searchBench");
      const scroll = (await s.runAsync(scrollScript)).value;

      console.log(`\nword book page in the desktop window, ${bookSize} words in the book:`);
      console.log(
        `first visit (reads the book through the bridge)   to rows ${ms(first[0])}   to frame ${ms(first[1])}`,
      );
      printFigures(
        "later visits: hash change to rows",
        later.map((v) => v[0]),
      );
      printFigures(
        "later visits: hash change to the frame after",
        later.map((v) => v[1]),
      );
      printFigures("search keystroke to redrawn rows", keys.ready);
      printFigures("search keystroke to the frame after", keys.painted);
      printFigures(`scrolling ${scroll.scrolled} px: gap between frames`, scroll.gaps);
      console.log(
        `frames over 33 ms while scrolling: ${scroll.gaps.filter((g) => g > 33.4).length} of ` +
          `${scroll.gaps.length}`,
      );
      const open = quantile(
        later.map((v) => v[1]),
        0.5,
      );
      const key = quantile(keys.painted, 0.5);
      console.log(
        `\ntargets: open under ${targets.open} ms: first visit ${first[1].toFixed(1)} ms ` +
          `(${(first[1] / targets.open).toFixed(2)} of it), later visits median ${open.toFixed(1)} ms ` +
          `(${(open / targets.open).toFixed(2)}); keystroke under ${targets.keystroke} ms: median ` +
          `${key.toFixed(1)} ms (${(key / targets.keystroke).toFixed(2)})`,
      );
      console.log(`load average after: ${loadavg()}`);
    } finally {
      await app.close();
    }
  } finally {
    folders.remove();
  }
}

await main();
