// Next-card benchmark in the desktop window: prints figures, not a test.
//
//   ./bench/next-card-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]   (runs this under Xvfb)
//
// The word book holds 7,100 words: the exam words of the shared ECDICT list (the words the three
// word packs are made from), imported with quillpad-cmd before the program first starts, plus the
// 78 seed words that the program's first boot imports. In the window the learner starts endless
// practice; for each card the bench types a wrong answer and presses Enter, then clicks "下一题".
// The figure is the time from that click, as the page receives it, to the moment the next card's
// answer line takes input (enabled, empty and focused), over 50 cards after two warm-up cards.
// Every card reads the whole word book again through the bridge, so the same run also prints the
// round trip of one `list_words` call made from the page, with the parse of its answer.
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  button,
  click,
  element,
  freshFolders,
  keys,
  runCommands,
  startProgram,
  type,
  waitForFrame,
} from "../tests/desktop/program.mjs";
import { printFigures as printFiguresAs, quantile } from "./figures.mjs";
import { examWords } from "./exam-book.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);
const [program, cmdBinary] = process.argv.slice(2, 4).map((p) => path.resolve(p ?? ""));
const csvPath =
  process.env.BENCH_WORDS_CSV ?? path.resolve(root, "../shared/data/ecdict/exam-words.csv");
const seedPath = path.join(root, "web/public/seed_words.json");
const bookSize = 7100;
const seedCount = 78;
const warmUp = 2;
const cards = Number(process.env.BENCH_CARDS ?? 50);
const targetMs = 150;

if (!existsSync(program) || !existsSync(cmdBinary) || !existsSync(csvPath)) {
  console.error(
    "usage: node next-card-bench.mjs path/to/quillpad path/to/quillpad-cmd (and the ECDICT exam-word list)",
  );
  process.exit(2);
}

// --- Figures -----------------------------------------------------------------------------------

const printFigures = (label, values) => printFiguresAs(label, values, { width: 44 });

// In the page: a capture listener notes when a click on "下一题" arrives; the moment the answer
// line is enabled, empty and focused again (checked on every change of the page and on focus)
// ends the sample, and the frame after it ends the second figure.
const probeScript = `
  const bench = (window.__nextCardBench = { start: null, ready: [], painted: [] });
  const input = () => document.querySelector("#study-answer");
  const check = () => {
    if (bench.start === null) return;
    const field = input();
    if (!(field instanceof HTMLInputElement) || field.disabled || field.value !== "" ||
        document.activeElement !== field) return;
    const start = bench.start;
    bench.start = null;
    bench.ready.push(performance.now() - start);
    requestAnimationFrame(() => requestAnimationFrame(() => bench.painted.push(performance.now() - start)));
  };
  document.addEventListener("click", (event) => {
    const target = event.target instanceof Element ? event.target.closest("button") : null;
    if (target && target.textContent.trim() === "下一题") bench.start = performance.now();
  }, true);
  new MutationObserver(check).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  document.addEventListener("focusin", check, true);`;

const waitForAnswering = (s) =>
  s.waitFor(`const field = document.querySelector("#study-answer");
    return field instanceof HTMLInputElement && !field.disabled && field.value === "" && document.activeElement === field;`);

async function main() {
  const folders = freshFolders("quillpad-next-card-");
  try {
    const now = Date.now();
    const extra = examWords(bookSize - seedCount, now, { csvPath, seedPath });
    const [imported] = runCommands(cmdBinary, folders.appDir, [
      ["import_words", { words: extra, replaceState: false }],
    ]);
    console.log(
      `imported ${imported.inserted} exam words with quillpad-cmd; the first boot adds the seed words`,
    );

    const app = await startProgram(program, folders.env);
    const s = app.session;
    try {
      await waitForFrame(s, 60000);
      const count = await s.runAsync(
        `return (await window.__QUILLPAD__.invoke("list_words", {})).length;`,
      );
      console.log(`words in the book: ${count.value}`);
      if (count.value !== bookSize)
        throw new Error(`the book holds ${count.value} words, not ${bookSize}`);

      const listRounds = await s.runAsync(`
        const times = [];
        let chars = 0;
        for (let i = 0; i < 15; i += 1) {
          const t0 = performance.now();
          const words = await window.__QUILLPAD__.invoke("list_words", {});
          times.push(performance.now() - t0);
          if (i === 0) chars = JSON.stringify(words).length;
        }
        return { times, chars };`);

      await s.run(`location.hash = "#/study"`);
      await click(s, await button(s, "进入无尽模式"));
      await s.run(probeScript);
      for (let i = 0; i < warmUp + cards; i += 1) {
        await waitForAnswering(s);
        const field = await element(s, "#study-answer");
        await type(s, field, "zzzq");
        await type(s, field, keys.enter);
        await s.waitFor(`return document.querySelector(".feedback__stamp") !== null`);
        await click(s, await button(s, "下一题"));
        // Waited for inside the page, so that no WebDriver call competes with the card being drawn.
        const drawn = await s.runAsync(`
          const bench = window.__nextCardBench;
          const end = performance.now() + 20000;
          while (bench.painted.length < ${i + 1} && performance.now() < end) {
            await new Promise((resolve) => setTimeout(resolve, 20));
          }
          return bench.painted.length;`);
        if (drawn.value !== i + 1) throw new Error(`card ${i + 2} was not drawn within 20 s`);
      }
      const samples = await s.run("return window.__nextCardBench");
      const ready = samples.ready.slice(warmUp);
      const painted = samples.painted.slice(warmUp);

      console.log(
        `\nnext card in the desktop window, ${bookSize} words in the book, ${ready.length} cards:`,
      );
      printFigures('"下一题" click to the answer line taking input', ready);
      printFigures('"下一题" click to the frame after it', painted);
      printFigures(
        `list_words from the page (${(listRounds.value.chars / 1e6).toFixed(1)} M characters)`,
        listRounds.value.times.slice(3),
      );
      const median = quantile(ready, 0.5);
      console.log(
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
