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
import { randomUUID } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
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

// --- The word book -----------------------------------------------------------------------------

/** The fields of one CSV text: quoted fields may hold commas, doubled quotes and line breaks. */
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i += 1;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") {
      row.push(field);
      field = "";
    } else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") i += 1;
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
    } else field += c;
  }
  if (field !== "" || row.length > 0) rows.push([...row, field]);
  return rows;
}

// The page's normalised form of a word (folded quotes and dashes, collapsed blanks, lower case):
// the import merges by it, so the generated words must not collide with the seed words.
const normalize = (text) =>
  text
    .normalize("NFKC")
    .replace(/[\u2018\u2019\u02bc]/g, "'")
    .replace(/[\u2010-\u2015\u2212]/g, "-")
    .replace(/\s+/g, " ")
    .trim()
    .toLowerCase();

function freshState(now) {
  return {
    weight: 3,
    stabilityDays: 0.25,
    intervalDays: 0,
    easeFactor: 2.5,
    repetitions: 0,
    consecutiveCorrect: 0,
    attemptCount: 0,
    correctCount: 0,
    wrongCount: 0,
    hintCount: 0,
    lastReviewedAt: null,
    lastResult: null,
    nextReviewAt: now,
  };
}

/** `count` complete word records: the exam words that are not seed words, in list order. */
function examWords(count, now) {
  const seeds = new Set(JSON.parse(readFileSync(seedPath, "utf8")).map((w) => normalize(w.word)));
  const [header, ...rows] = parseCsv(readFileSync(csvPath, "utf8"));
  const column = (name) => header.indexOf(name);
  const [cWord, cPhonetic, cTranslation, cTag] = ["word", "phonetic", "translation", "tag"].map(
    column,
  );
  const taken = new Set(seeds);
  const entries = [];
  for (const row of rows) {
    const word = (row[cWord] ?? "").trim();
    const meanings = (row[cTranslation] ?? "")
      .split(/\\r\\n|\\n|\n/)
      .map((m) => m.trim())
      .filter(Boolean);
    const key = normalize(word);
    if (!word || meanings.length === 0 || taken.has(key)) continue;
    taken.add(key);
    entries.push({
      word,
      meanings,
      phonetic: row[cPhonetic] || null,
      tags: (row[cTag] ?? "").split(" ").filter(Boolean),
    });
    if (entries.length === count) break;
  }
  // The list falls a few words short of the book size once the seeds are taken out: made-up
  // words fill the rest.
  for (let n = 1; entries.length < count; n += 1) {
    const word = `quillpad bench ${n}`;
    if (!taken.has(word))
      entries.push({
        word,
        meanings: [`基准测试词 ${n}`],
        phonetic: null,
        tags: [],
      });
  }
  const words = entries.map((entry) => ({
    id: `w_${randomUUID()}`,
    word: entry.word,
    normalizedWord: normalize(entry.word),
    meanings: entry.meanings,
    acceptedAnswers: [],
    phonetic: entry.phonetic,
    exampleSentence: null,
    notes: null,
    category: "考试词汇",
    tags: entry.tags,
    difficulty: 3,
    ...freshState(now),
    createdAt: now,
    updatedAt: now,
    enabled: true,
    studyEnabled: true,
    groupId: null,
    mark: "none",
    dictationEnabled: true,
    dictationState: freshState(now),
  }));
  return words;
}

// --- Figures -----------------------------------------------------------------------------------

const sorted = (values) => [...values].sort((a, b) => a - b);
const quantile = (values, q) => {
  const s = sorted(values);
  const at = (s.length - 1) * q;
  const low = Math.floor(at);
  return s[low] + (s[Math.ceil(at)] - s[low]) * (at - low);
};
const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;

function printFigures(label, values) {
  console.log(
    `${label.padEnd(44)} median ${ms(quantile(values, 0.5))}   p90 ${ms(quantile(values, 0.9))}` +
      `   min ${ms(Math.min(...values))}   max ${ms(Math.max(...values))}`,
  );
}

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
    const extra = examWords(bookSize - seedCount, now);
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
