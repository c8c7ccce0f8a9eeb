// Desktop benchmark: prints figures, not a test. Each figure of the program
// is printed beside the same figure for a minimal WebKitGTK page with an
// empty message handler (minimal_webkit.cpp), measured in the same run, and
// the ratio of the two.
//
//   ./bench/shell_bench.sh [path/to/quillpad]   (runs this under Xvfb)
//
// Figures: start to the page's first script run (the document has been
// parsed and its module script runs next: the navigation's domInteractive
// time; the bundle's own first render is not counted, since the yardstick's
// script does nothing; both programs are started by WebKitWebDriver, which
// adds its own start-up to both), the median round trip of 1,000 sequential
// bridge calls, and the resident memory of the program and its web process
// after boot.
import { readFileSync, readdirSync, mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Driver, sleep } from "../tests/desktop/webdriver.mjs";

const [quillpad, minimal] = process.argv.slice(2).map((p) => path.resolve(p));
const rounds = Number(process.env.BENCH_ROUNDS ?? 5);

const root = mkdtempSync(path.join(tmpdir(), "quillpad-bench-"));
const runtimeDir = path.join(root, "run");
mkdirSync(runtimeDir, { mode: 0o700 });
const env = { ...process.env, XDG_DATA_HOME: path.join(root, "data"), XDG_RUNTIME_DIR: runtimeDir };

const children = (pid) => {
  const out = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const list = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
    if (list) out.push(...list.split(/\s+/).map(Number));
  }
  return out;
};
const comm = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
const rssMiB = (pid) => {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+) kB/);
  return line ? Number(line[1]) / 1024 : NaN;
};
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const calls = {
  quillpad: "window.__QUILLPAD__.invoke('list_groups', {})",
  minimal: "window.webkit.messageHandlers.minimal.postMessage('{}')",
};

async function measure(driver, name, binary) {
  const started = Date.now();
  const session = await driver.newSession(binary);
  await session.waitFor("return document.readyState === 'complete'");
  const firstScript = await session.run(
    "const n = performance.getEntriesByType('navigation')[0]; return performance.timeOrigin + n.domInteractive;",
  );
  await sleep(1000);
  const program = children(driver.child.pid).find((pid) => {
    try {
      return comm(pid) !== "WebKitWebDriver";
    } catch {
      return false;
    }
  });
  const web = children(program).find((pid) => comm(pid).startsWith("WebKitWebProces"));
  const memory = { program: rssMiB(program), web: rssMiB(web) };
  // The page's clock is coarse (about 1 ms), too coarse for one call: the
  // 1,000 calls run as 10 batches of 100, and the figure is the median of
  // the batches' per-call times.
  const trip = await session.runAsync(`
    const perCall = [];
    for (let batch = 0; batch < 10; batch += 1) {
      const t = performance.now();
      for (let i = 0; i < 100; i += 1) await ${calls[name]};
      perCall.push((performance.now() - t) / 100);
    }
    perCall.sort((a, b) => a - b);
    return ((perCall[4] + perCall[5]) / 2) * 1000;`);
  await session.end().catch(() => {});
  await sleep(300);
  return { start: firstScript - started, trip: trip.value, ...memory };
}

const driver = await Driver.start(env);
const results = { quillpad: [], minimal: [] };
try {
  for (let round = 0; round < rounds; round += 1) {
    // Alternate, so that both see the same machine state.
    results.minimal.push(await measure(driver, "minimal", minimal));
    results.quillpad.push(await measure(driver, "quillpad", quillpad));
  }
} finally {
  await driver.stop();
  rmSync(root, { recursive: true, force: true });
}

const rows = [
  ["start to first script run (ms)", "start", 1.25],
  ["bridge round trip, 1,000 calls, median (µs)", "trip", 1.2],
  ["resident memory, program (MiB)", "program", 1.2],
  ["resident memory, web process (MiB)", "web", 1.2],
];
console.log(`medians of ${rounds} runs each`);
console.log("figure".padEnd(42) + "quillpad".padStart(10) + "minimal".padStart(10) + "ratio".padStart(8) + "target".padStart(8));
for (const [label, key, target] of rows) {
  const ours = median(results.quillpad.map((r) => r[key]));
  const base = median(results.minimal.map((r) => r[key]));
  const ratio = ours / base;
  console.log(
    label.padEnd(42) +
      ours.toFixed(1).padStart(10) +
      base.toFixed(1).padStart(10) +
      ratio.toFixed(2).padStart(8) +
      `≤${target}`.padStart(8) +
      (ratio <= target ? "" : "  over target"),
  );
}
