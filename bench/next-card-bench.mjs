// Next-card benchmark in the desktop window: prints figures, not a test.
//
//   ./bench/next-card-bench.sh [path/to/quillpad [path/to/quillpad-cmd]]   (runs this under Xvfb)
//
// The word book holds 7,100 words: the words of the three word packs in web/public/vocab/
// (bench/exam-book.mjs), imported with quillpad-cmd before the program first starts, plus the 78
// seed words that the program's first boot imports. In the window the learner starts endless
// practice; for each card the bench types a wrong answer and presses Enter, then clicks "下一题",
// either as soon as the feedback shows or after a 600 ms reading pause. The figure is the time
// from that click, as the page receives it, to the moment the next card's answer line takes input
// (enabled, empty and focused).
//
// The same run splits a card's time into its steps: the native side's (from the program's bridge
// trace: the command with its answer text, the page string, handing the reply to WebKit), WebKit's
// copy to the page, JSON.parse of the answer, and the page's own work (the pick and the render).
// The yardstick is one `list_words` read from the page in the same run: what each card would cost
// if it read the book again after the click.
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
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
import { examWords } from "./exam-book.mjs";

const [program, cmdBinary] = process.argv.slice(2, 4).map((p) => path.resolve(p ?? ""));
const bookSize = 7100;
const seedCount = 78;
const warmUp = 2;
const cards = Number(process.env.BENCH_CARDS ?? 40);
const pauseMs = 600;
const targets = { atOnce: { median: 150, p90: 200 }, paused: { median: 60 } };

if (!existsSync(program) || !existsSync(cmdBinary)) {
  console.error("usage: node next-card-bench.mjs path/to/quillpad path/to/quillpad-cmd");
  process.exit(2);
}

// --- Figures -----------------------------------------------------------------------------------

const sorted = (values) => [...values].sort((a, b) => a - b);
const quantile = (values, q) => {
  const s = sorted(values);
  const at = (s.length - 1) * q;
  const low = Math.floor(at);
  return s[low] + (s[Math.ceil(at)] - s[low]) * (at - low);
};
const median = (values) => quantile(values, 0.5);
const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
const loadavg = () => readFileSync("/proc/loadavg", "utf8").trim().split(" ").slice(0, 3).join(" ");

function printFigures(label, values) {
  console.log(
    `  ${label.padEnd(52)} median ${ms(median(values))}   p90 ${ms(quantile(values, 0.9))}` +
      `   max ${ms(Math.max(...values))}`,
  );
}

// In the page: a capture listener notes when a click on "下一题" arrives; the moment the answer
// line is enabled, empty and focused again (checked on every change of the page and on focus)
// ends the sample. The store's marks split it: the click to the words being in hand, the pick,
// and the render up to the answer line taking input.
const probeScript = `
  const bench = (window.__nextCardBench = { start: null, samples: [] });
  const input = () => document.querySelector("#study-answer");
  const markAt = (step) => performance.getEntriesByName("quillpad:next-card:" + step).at(-1)?.startTime ?? NaN;
  const check = () => {
    if (bench.start === null) return;
    const field = input();
    if (!(field instanceof HTMLInputElement) || field.disabled || field.value !== "" ||
        document.activeElement !== field) return;
    const start = bench.start;
    const now = performance.now();
    bench.start = null;
    bench.samples.push({
      ready: now - start,
      // From the answer being stored (the early read's start) to the click, and to the words.
      shown: start - markAt("early"),
      read: markAt("data") - markAt("early"),
      wait: markAt("data") - start,
      pick: markAt("drawn") - markAt("data"),
      render: now - markAt("drawn"),
    });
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

// Arms a click on "下一题" from inside the page, `pause` ms after the feedback first shows (at once
// for 0), so that no WebDriver round trip stands between the feedback and the click.
const armClickScript = (pause) => `
  const nextButton = () => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "下一题");
  const observer = new MutationObserver(() => {
    const target = nextButton();
    if (!target || document.querySelector(".feedback__stamp") === null) return;
    observer.disconnect();
    if (${pause} > 0) setTimeout(() => nextButton()?.click(), ${pause});
    else target.click();
  });
  observer.observe(document.body, { subtree: true, childList: true });`;

async function cardRound(s, count, pause) {
  await s.run("window.__nextCardBench.samples = []");
  for (let i = 0; i < count; i += 1) {
    await waitForAnswering(s);
    const field = await element(s, "#study-answer");
    await type(s, field, "zzzq");
    // The click is armed before Enter, so that it follows the feedback as closely as it can.
    await s.run(armClickScript(pause));
    await type(s, field, keys.enter);
    const drawn = await s.runAsync(`
      const bench = window.__nextCardBench;
      const end = performance.now() + 20000;
      while (bench.samples.length < ${i + 1} && performance.now() < end) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return bench.samples.length;`);
    if (drawn.value !== i + 1) throw new Error(`card ${i + 2} was not drawn within 20 s`);
  }
  return (await s.run("return window.__nextCardBench.samples")).slice(warmUp);
}

/** The trace lines of one command as objects of numbers. */
function traceOf(file, command) {
  if (!existsSync(file)) return [];
  return readFileSync(file, "utf8")
    .split("\n")
    .filter((line) => line.startsWith(`${command} `))
    .map((line) =>
      Object.fromEntries(
        line
          .split(" ")
          .slice(1)
          .map((pair) => pair.split("="))
          .map(([key, value]) => [key, Number(value)]),
      ),
    );
}

async function main() {
  const folders = freshFolders("quillpad-next-card-");
  const traceDir = mkdtempSync(path.join(tmpdir(), "quillpad-trace-"));
  const traceFile = path.join(traceDir, "bridge.log");
  try {
    const now = Date.now();
    const [imported] = runCommands(cmdBinary, folders.appDir, [
      ["import_words", { words: examWords(bookSize - seedCount, now), replaceState: false }],
    ]);
    console.log(`imported ${imported.inserted} pack words with quillpad-cmd; the first boot adds the seed words`);

    const app = await startProgram(program, { ...folders.env, QUILLPAD_BRIDGE_TRACE: traceFile });
    const s = app.session;
    try {
      await waitForFrame(s, 60000);
      const count = await s.runAsync(`return (await window.__QUILLPAD__.invoke("list_words", {})).length;`);
      if (count.value !== bookSize) throw new Error(`the book holds ${count.value} words, not ${bookSize}`);
      console.log(`words in the book: ${count.value}; load average at the start ${loadavg()}`);

      // The yardstick and the read's steps, on the idle page.
      const traceStart = traceOf(traceFile, "list_words").length;
      const read = await s.runAsync(`
        const times = [];
        let words;
        for (let i = 0; i < 15; i += 1) {
          const t0 = performance.now();
          words = await window.__QUILLPAD__.invoke("list_words", {});
          times.push(performance.now() - t0);
        }
        const small = [];
        for (let i = 0; i < 30; i += 1) {
          const t0 = performance.now();
          await window.__QUILLPAD__.invoke("list_groups", {});
          small.push(performance.now() - t0);
        }
        // The answer as it crosses the bridge: ASCII JSON, every other character escaped.
        const text = '{"ok":true,"value":' + JSON.stringify(words).replace(/[\\u0080-\\uffff]/g,
          (c) => "\\\\u" + c.charCodeAt(0).toString(16).padStart(4, "0")) + "}";
        const parse = [];
        for (let i = 0; i < 15; i += 1) {
          const t0 = performance.now();
          JSON.parse(text);
          parse.push(performance.now() - t0);
        }
        return { times: times.slice(3), small: small.slice(5), parse: parse.slice(3), chars: text.length };`);
      const native = traceOf(traceFile, "list_words").slice(traceStart + 3);

      await s.run(`location.hash = "#/study"`);
      await click(s, await button(s, "进入无尽模式"));
      await s.run(probeScript);
      const atOnce = await cardRound(s, warmUp + cards, 0);
      const paused = await cardRound(s, warmUp + cards, pauseMs);
      // The same at once with the sound effects switched off (the sidebar's switch): under Xvfb
      // there is no sound card, and every play first fails to open one.
      await s.run(`document.querySelector(".sound-toggle--on")?.click()`);
      await s.waitFor(`return document.querySelector(".sound-toggle--on") === null`);
      const silent = await cardRound(s, warmUp + cards, 0);

      const yardstick = median(read.value.times);
      console.log(`\nload average at the end ${loadavg()}`);
      console.log(`\nthe read of one card (list_words, ${(read.value.chars / 1e6).toFixed(1)} M characters), idle page:`);
      const steps = [
        ["native: command and its answer text", native.map((t) => (t.command_us + t.answer_text_us) / 1000)],
        ["native: the page string", native.map((t) => t.page_string_us / 1000)],
        ["native: handing the reply to WebKit", native.map((t) => t.reply_us / 1000)],
        ["JSON.parse of the answer in the page", read.value.parse],
      ];
      for (const [label, values] of steps) printFigures(label, values);
      const accounted = steps.reduce((sum, [, values]) => sum + median(values), 0);
      console.log(
        `  ${"WebKit's copy to the page (the rest)".padEnd(52)} median ${ms(yardstick - accounted)}`,
      );
      printFigures("yardstick: list_words from the page, in all", read.value.times);
      printFigures("a small call from the page (list_groups)", read.value.small);

      for (const [label, samples, target] of [
        ['"下一题" clicked as soon as the feedback shows', atOnce, targets.atOnce],
        [`"下一题" clicked after a ${pauseMs} ms pause`, paused, targets.paused],
        ['"下一题" clicked at once, sound effects off (for comparison)', silent, targets.atOnce],
      ]) {
        console.log(`\n${label}, ${samples.length} cards:`);
        printFigures("click to the answer line taking input", samples.map((x) => x.ready));
        printFigures("  of it: waiting for the words", samples.map((x) => x.wait));
        printFigures("  (answer stored to the click: the feedback)", samples.map((x) => x.shown));
        printFigures("  (answer stored to the words in hand)", samples.map((x) => x.read));
        printFigures("  of it: the pick (pool, filter, weighted draw)", samples.map((x) => x.pick));
        printFigures("  of it: the render up to the focused input", samples.map((x) => x.render));
        const m = median(samples.map((x) => x.ready));
        const p90 = quantile(samples.map((x) => x.ready), 0.9);
        const met = m < target.median && (target.p90 === undefined || p90 < target.p90);
        console.log(
          `  ratio to the yardstick ${(m / yardstick).toFixed(2)}; target median < ${target.median} ms` +
            (target.p90 ? `, p90 < ${target.p90} ms` : "") +
            `: ${met ? "met" : "NOT met"}`,
        );
      }
    } finally {
      await app.close();
    }
  } finally {
    folders.remove();
    rmSync(traceDir, { recursive: true, force: true });
  }
}

await main();
