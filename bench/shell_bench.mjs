// Desktop benchmark: prints figures, not a test. Each figure of the program
// is printed beside the same figure for a minimal WebKitGTK page whose
// message handler answers through the same reply mechanism
// (minimal_webkit.cpp), measured in the same run, and the ratio of the two.
//
//   ./bench/shell_bench.sh [path/to/quillpad]   (runs this under Xvfb)
//
// Figures: start to the page's first script run (the navigation's
// domInteractive time; both programs are started by WebKitWebDriver, which
// adds its own start-up to both); the bridge round trip in the first seconds
// after load (200 sequential calls from the moment the document has loaded,
// while the program's page boots) and on the idle page (1,000 calls once the
// page has booted and rested 5 s); the main threads' CPU time while the
// page idles; and the resident memory of the program and its web process
// after boot, the web process split by what its memory holds.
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
// CPU time of a process's main thread and of all its threads, in ms.
const cpuMs = (pid) => {
  const ticks = (file) => {
    const stat = readFileSync(file, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return (Number(fields[11]) + Number(fields[12])) * 10;
  };
  const all = readdirSync(`/proc/${pid}/task`).reduce((sum, t) => sum + ticks(`/proc/${pid}/task/${t}/stat`), 0);
  return { main: ticks(`/proc/${pid}/task/${pid}/stat`), all };
};
// The web process's resident memory by what the mappings hold, in MiB.
const memoryParts = (pid) => {
  const parts = { heap: 0, fonts: 0, media: 0, graphics: 0, webkit: 0, other: 0 };
  let part = "other";
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/);
    if (head) {
      const name = head[1];
      if (name === "" || name.startsWith("[heap]") || name.startsWith("[anon")) part = "heap";
      else if (/\/fonts\/|\.(ttf|ttc|otf)$/i.test(name)) part = "fonts";
      else if (/gst|libav|libFLAC|libsndfile|libpulse|libasound|libopenal/i.test(name)) part = "media";
      else if (/dri|libGL|libEGL|libgallium|libLLVM|mesa|libgbm|libdrm/i.test(name)) part = "graphics";
      else if (/libwebkit|libjavascriptcore/i.test(name)) part = "webkit";
      else part = "other";
      continue;
    }
    const rss = line.match(/^Rss:\s+(\d+) kB/);
    if (rss) parts[part] += Number(rss[1]) / 1024;
  }
  return parts;
};
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const loadavg = () => readFileSync("/proc/loadavg", "utf8").trim().split(" ").slice(0, 3).join(" ");

const calls = {
  quillpad: "window.__QUILLPAD__.invoke('list_groups', {})",
  minimal: "window.minimalInvoke('list_groups', {})",
};
const booted = {
  quillpad: "return document.querySelector('.sidebar nav') !== null",
  minimal: "return document.getElementById('root')?.textContent === 'ready'",
};

// The page's clock is coarse (about 1 ms), too coarse for one call: the
// calls run as 10 batches, and the figure is the median of the batches'
// per-call times, in µs.
// A run that would outlast WebDriver's script time-out stops after 20 s with
// the batches it has.
const tripScript = (call, perBatch) => `
  const perCall = [];
  const end = performance.now() + 20000;
  for (let batch = 0; batch < 10 && performance.now() < end; batch += 1) {
    const t = performance.now();
    for (let i = 0; i < ${perBatch}; i += 1) await ${call};
    perCall.push((performance.now() - t) / ${perBatch});
  }
  perCall.sort((a, b) => a - b);
  const mid = perCall.length >> 1;
  return (perCall.length % 2 ? perCall[mid] : (perCall[mid - 1] + perCall[mid]) / 2) * 1000;`;

async function measure(driver, name, binary) {
  const started = Date.now();
  const session = await driver.newSession(binary);
  await session.waitFor("return document.readyState === 'complete'");
  const firstScript = await session.run(
    "const n = performance.getEntriesByType('navigation')[0]; return performance.timeOrigin + n.domInteractive;",
  );
  const early = await session.runAsync(tripScript(calls[name], 20));
  await session.waitFor(booted[name], 60000);
  await sleep(3000);
  const program = children(driver.child.pid).find((pid) => {
    try {
      return comm(pid) !== "WebKitWebDriver";
    } catch {
      return false;
    }
  });
  const web = children(program).find((pid) => comm(pid).startsWith("WebKitWebProces"));
  const memory = { program: rssMiB(program), web: rssMiB(web), parts: memoryParts(web) };
  const cpuBefore = [cpuMs(program), cpuMs(web)];
  await sleep(2000);
  const cpuAfter = [cpuMs(program), cpuMs(web)];
  const perSecond = (i, key) => (cpuAfter[i][key] - cpuBefore[i][key]) / 2;
  const idle = await session.runAsync(tripScript(calls[name], 100));
  const extra = {};
  if (name === "minimal") {
    // What the program's 18 sound-effect elements cost: as many audio
    // elements of short WAV files, made in the yardstick's page.
    await session.run(`window.benchAudio = [];
      for (let i = 0; i < 18; i += 1) {
        const audio = new Audio("/tone" + (i >> 1) + ".wav");
        audio.preload = "auto";
        audio.load();
        window.benchAudio.push(audio);
      }`);
    await sleep(3000);
    extra.audioWeb = rssMiB(web) - memory.web;
  } else {
    // The program's idle page with its endless animations paused.
    await session.run(`const style = document.createElement("style");
      style.textContent = "*, *::before, *::after { animation-play-state: paused !important; }";
      document.head.append(style);`);
    await sleep(1000);
    const before = [cpuMs(program), cpuMs(web)];
    await sleep(2000);
    const after = [cpuMs(program), cpuMs(web)];
    extra.stillUiMain = (after[0].main - before[0].main) / 2;
    extra.stillWebAll = (after[1].all - before[1].all) / 2;
    extra.still = (await session.runAsync(tripScript(calls[name], 100))).value;
  }
  await session.end().catch(() => {});
  await sleep(300);
  return {
    start: firstScript - started,
    early: early.value,
    idle: idle.value,
    uiMain: perSecond(0, "main"),
    webMain: perSecond(1, "main"),
    webAll: perSecond(1, "all"),
    ...memory,
    ...extra,
  };
}

const driver = await Driver.start(env);
const results = { quillpad: [], minimal: [] };
const loadBefore = loadavg();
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
  ["bridge round trip, first seconds, 200 (µs)", "early", 1.2],
  ["bridge round trip, idle page, 1,000 (µs)", "idle", 1.2],
  ["resident memory, program (MiB)", "program", 1.2],
  ["resident memory, web process (MiB)", "web", 1.2],
];
console.log(`medians of ${rounds} runs each; load average before ${loadBefore}, after ${loadavg()}`);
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
console.log("\nwhile the page idles, CPU ms per second:");
for (const [label, key] of [
  ["program, main thread", "uiMain"],
  ["web process, main thread", "webMain"],
  ["web process, all threads", "webAll"],
]) {
  const ours = median(results.quillpad.map((r) => r[key]));
  const base = median(results.minimal.map((r) => r[key]));
  console.log("  " + label.padEnd(40) + ours.toFixed(0).padStart(10) + base.toFixed(0).padStart(10));
}
const ofOurs = (key) => median(results.quillpad.map((r) => r[key]));
console.log(
  `\nthe program's idle page with its endless animations paused (not how it runs; it shows what the` +
    `\nframes cost): round trip ${ofOurs("still").toFixed(1)} µs, ratio ` +
    `${(ofOurs("still") / median(results.minimal.map((r) => r.idle))).toFixed(2)}; CPU ms per second: ` +
    `program main thread ${ofOurs("stillUiMain").toFixed(0)}, web process ${ofOurs("stillWebAll").toFixed(0)}`,
);
console.log(
  `18 audio elements of short WAV files in the yardstick's page add ` +
    `${median(results.minimal.map((r) => r.audioWeb)).toFixed(1)} MiB to its web process`,
);
console.log("\nweb process resident memory by part (MiB):");
for (const part of ["heap", "fonts", "media", "graphics", "webkit", "other"]) {
  const ours = median(results.quillpad.map((r) => r.parts[part]));
  const base = median(results.minimal.map((r) => r.parts[part]));
  console.log(
    "  " + part.padEnd(40) + ours.toFixed(1).padStart(10) + base.toFixed(1).padStart(10) +
      (ours - base).toFixed(1).padStart(8),
  );
}
