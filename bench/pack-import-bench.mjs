// Word-pack import benchmark: prints figures, not a test.
//
//   ./bench/pack-import-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]   (runs this under Xvfb)
//
// In the desktop window, on a fresh data folder holding the 78 seed words, the learner opens the
// word-pack dialog and imports the gaokao pack (3,671 words), by initial letter and as one group.
// The figure is the time from the click on "确认导入", as the page receives it, to the count
// showing on the pack's card: reading the pack file, the groups, one `import_words` call and the
// reload of the book. Each run is taken back with the dialog's undo, so every run starts from the
// same book. Beside it: `import_words` of the same 3,671 words alone, sent to one running
// quillpad-cmd on a book of the same 78 seed words, from writing the call to reading its answer.
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import {
  byXpath,
  choosePackImport,
  openPackDialog,
  packCard,
  waitForPackResult,
} from "../tests/desktop/pack-dialog.mjs";
import { click, freshFolders, startProgram, waitForFrame } from "../tests/desktop/program.mjs";
import { printFigures as printFiguresAs, quantile } from "./figures.mjs";
import { wordRecord } from "./word-records.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);
const [program, cmdBinary] = process.argv.slice(2, 4).map((p) => path.resolve(p ?? ""));
const runs = Number(process.env.BENCH_RUNS ?? 7);
const warmUp = 1;
const targetMs = 400;
const pack = JSON.parse(readFileSync(path.join(root, "web/public/vocab/gaokao.json"), "utf8"));
const seeds = JSON.parse(readFileSync(path.join(root, "web/public/seed_words.json"), "utf8"));

if (!existsSync(program) || !existsSync(cmdBinary)) {
  console.error("usage: node pack-import-bench.mjs path/to/quillpad path/to/quillpad-cmd");
  process.exit(2);
}

// --- Figures -----------------------------------------------------------------------------------

const printFigures = (label, values) => printFiguresAs(label, values, { width: 58, p90: false });
const load = () =>
  loadavg()
    .map((v) => v.toFixed(2))
    .join(" ");

// --- In the window -----------------------------------------------------------------------------

// A capture listener notes when the click on "确认导入" arrives; the moment the gaokao card shows
// its count ends the sample.
const probeScript = `
  if (!window.__packBench) {
    const bench = (window.__packBench = { start: null, samples: [] });
    const card = () => document.querySelector('[aria-label="高考词汇"]');
    new MutationObserver(() => {
      if (bench.start === null || !card()?.querySelector(".vocab-pack__result")) return;
      bench.samples.push(performance.now() - bench.start);
      bench.start = null;
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
    document.addEventListener("click", (event) => {
      const target = event.target instanceof Element ? event.target.closest("button") : null;
      if (target && target.textContent.trim() === "确认导入") bench.start = performance.now();
    }, true);
  }`;

async function windowRuns(s, modeTitle) {
  const samples = [];
  for (let i = 0; i < warmUp + runs; i += 1) {
    const confirm = await choosePackImport(s, "高考词汇", modeTitle);
    await s.run(probeScript);
    const before = (await s.run("return window.__packBench.samples.length")) ?? 0;
    await click(s, confirm);
    const line = await waitForPackResult(s, "高考词汇");
    if (!line.startsWith("新增 ")) throw new Error(`the import answered: ${line}`);
    const all = await s.run("return window.__packBench.samples");
    if (all.length !== before + 1) throw new Error("the click or the count was not seen");
    if (i >= warmUp) samples.push(all[all.length - 1]);
    // Back to the seed book for the next run.
    const card = packCard("高考词汇");
    await click(s, await byXpath(s, `${card}//button[normalize-space(.)="撤销本次导入"]`));
    await click(s, await byXpath(s, `${card}//button[normalize-space(.)="确认撤销"]`));
    await byXpath(s, `${card}//button[normalize-space(.)="导入本包"]`, 30000);
  }
  return { samples };
}

// The same words sent from the page straight through the bridge, without the page's own work,
// and the list read back after it: the two bridge crossings every pack import makes.
const bridgeScript = `
  const invoke = window.__QUILLPAD__.invoke.bind(window.__QUILLPAD__);
  const body = await (await fetch("/vocab/gaokao.json", { cache: "no-store" })).json();
  const state = (now) => ({ weight: 3, stabilityDays: 0.25, intervalDays: 0, easeFactor: 2.5,
    repetitions: 0, consecutiveCorrect: 0, attemptCount: 0, correctCount: 0, wrongCount: 0,
    hintCount: 0, lastReviewedAt: null, lastResult: null, nextReviewAt: now });
  const times = { importWords: [], listWords: [] };
  for (let i = 0; i < args[0]; i += 1) {
    const now = Date.now();
    const words = body.map((w) => ({ id: "w_" + crypto.randomUUID(), word: w.word,
      normalizedWord: w.word.toLowerCase(), meanings: w.meanings, acceptedAnswers: [],
      phonetic: w.phonetic ?? null, exampleSentence: null, notes: null, category: w.category ?? "",
      tags: w.tags, difficulty: w.difficulty, ...state(now), createdAt: now, updatedAt: now,
      enabled: true, studyEnabled: true, groupId: null, mark: "none", dictationEnabled: true,
      dictationState: state(now) }));
    let t0 = performance.now();
    await invoke("import_words", { words, replaceState: false });
    times.importWords.push(performance.now() - t0);
    t0 = performance.now();
    await invoke("list_words", {});
    times.listWords.push(performance.now() - t0);
    await invoke("delete_words", { ids: words.map((w) => w.id) });
  }
  return times;`;

// --- quillpad-cmd ------------------------------------------------------------------------------

/** Complete word records, as the page builds them from word inputs. */
const records = (inputs, now) => inputs.map((input) => wordRecord(input, now));

/** One running quillpad-cmd: `call` writes one command and answers its result and duration. */
function commandRunner(appDir) {
  const child = spawn(cmdBinary, ["--data-dir", appDir], { stdio: ["pipe", "pipe", "inherit"] });
  const waiting = [];
  createInterface({ input: child.stdout }).on("line", (line) => {
    if (!line.startsWith('{"ok"') && !line.startsWith('{"err"')) return;
    waiting.shift()?.(line);
  });
  return {
    call(cmd, args) {
      const text = JSON.stringify({ cmd, args }) + "\n";
      return new Promise((resolve, reject) => {
        let start;
        waiting.push((line) => {
          const took = performance.now() - start;
          const answer = JSON.parse(line);
          if ("err" in answer) reject(new Error(`${cmd}: ${answer.err}`));
          else resolve({ value: answer.ok, ms: took });
        });
        start = performance.now();
        child.stdin.write(text);
      });
    },
    close() {
      child.stdin.end();
      return new Promise((resolve) => child.on("exit", resolve));
    },
  };
}

async function commandRuns() {
  const folders = freshFolders("quillpad-pack-cmd-");
  const runner = commandRunner(folders.appDir);
  try {
    await runner.call("import_words", { words: records(seeds, Date.now()), replaceState: false });
    const samples = [];
    let counts;
    for (let i = 0; i < warmUp + runs; i += 1) {
      const words = records(pack, Date.now());
      const { value, ms: took } = await runner.call("import_words", {
        words,
        replaceState: false,
      });
      counts = value;
      if (i >= warmUp) samples.push(took);
      const present = new Set(words.map((w) => w.id));
      await runner.call("delete_words", { ids: [...present] });
    }
    return { samples, counts };
  } finally {
    await runner.close();
    folders.remove();
  }
}

// --- Run ---------------------------------------------------------------------------------------

async function main() {
  console.log(`load average before: ${load()}`);
  const folders = freshFolders("quillpad-pack-bench-");
  let initial;
  let single;
  let bridge;
  try {
    const app = await startProgram(program, folders.env);
    const s = app.session;
    try {
      await waitForFrame(s, 60000);
      await openPackDialog(s);
      initial = await windowRuns(s, "按首字母分组");
      single = await windowRuns(s, "只建一个分组");
      bridge = (await s.runAsync(bridgeScript, warmUp + runs)).value;
    } finally {
      await app.close();
    }
  } finally {
    folders.remove();
  }
  const alone = await commandRuns();

  console.log(
    `\ngaokao pack, ${pack.length} words, into a book of ${seeds.length} seed words; ` +
      `${runs} runs after ${warmUp} warm-up (inserted ${alone.counts.inserted}, skipped ${alone.counts.skipped}):`,
  );
  printFigures('window: "确认导入" click to the count, by initial letter', initial.samples);
  printFigures('window: "确认导入" click to the count, one group', single.samples);
  printFigures("window: import_words of the same words, page to bridge", bridge.importWords.slice(warmUp));
  printFigures("window: list_words of the book after it", bridge.listWords.slice(warmUp));
  printFigures("quillpad-cmd: import_words of the same words alone", alone.samples);
  const median = quantile(initial.samples, 0.5);
  const base = quantile(alone.samples, 0.5);
  console.log(`\nwindow (by letter) over import_words alone: ${(median / base).toFixed(2)}×`);
  console.log(
    `target: click to count under ${targetMs} ms; measured median ${median.toFixed(1)} ms by letter, ` +
      `${quantile(single.samples, 0.5).toFixed(1)} ms as one group: ` +
      `${Math.max(median, quantile(single.samples, 0.5)) < targetMs ? "met" : "NOT met"}`,
  );
  console.log(`load average after: ${load()}`);
}

await main();
