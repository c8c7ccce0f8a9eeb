// Runs the end-to-end tests: serves the built page (web/dist) from a loopback server on a free
// port, opens it in Debian's chromium through playwright-core and runs every e2e/tests/*.e2e.mjs
// file. Exits non-zero when a test fails or none ran.

import { createReadStream } from "node:fs";
import { mkdtemp, readdir, rm, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";
import { probePath, registeredTests } from "./harness.mjs";

const e2eDir = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.dirname(e2eDir);
const distDir = path.join(webDir, "dist");
const testsDir = path.join(e2eDir, "tests");

const chromiumArgs = [
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".mp3": "audio/mpeg",
  ".ogg": "audio/ogg",
  ".wav": "audio/wav",
  ".txt": "text/plain; charset=utf-8",
};

async function isFile(file) {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}

/** The file a request names under `root`, or null when it names none (or leaves the root). */
async function fileUnder(root, urlPath) {
  let relative;
  try {
    relative = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const file = path.resolve(root, `.${path.posix.normalize(relative)}`);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return (await isFile(file)) ? file : null;
}

async function buildProbe(outDir) {
  await build({
    configFile: false,
    root: webDir,
    publicDir: false,
    logLevel: "warn",
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: { entry: path.join(e2eDir, "probe.mjs"), formats: ["es"], fileName: () => "probe.js" },
    },
  });
}

/** Serves the built page; unknown paths get the page itself, as the desktop's asset table does. */
function startServer(probeDir) {
  const probePrefix = path.posix.dirname(probePath) + "/";
  const server = createServer(async (request, response) => {
    const urlPath = new URL(request.url ?? "/", "http://localhost").pathname;
    const [root, sub] = urlPath.startsWith(probePrefix)
      ? [probeDir, urlPath.slice(probePrefix.length - 1)]
      : [distDir, urlPath];
    const file = (await fileUnder(root, sub)) ?? path.join(distDir, "index.html");
    const type = contentTypes[path.extname(file)] ?? "application/octet-stream";
    response.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

async function loadTests() {
  const files = (await readdir(testsDir)).filter((name) => name.endsWith(".e2e.mjs")).sort();
  for (const name of files) await import(pathToFileURL(path.join(testsDir, name)).href);
  return registeredTests();
}

async function runTest(browser, baseUrl, { name, run }) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  try {
    await run({ page, context, baseUrl });
    if (pageErrors.length > 0) throw new Error(`page errors: ${pageErrors.join("; ")}`);
    console.log(`  ✓ ${name}`);
    return true;
  } catch (error) {
    console.log(
      `  ✗ ${name}\n    ${String(error?.stack ?? error)
        .split("\n")
        .join("\n    ")}`,
    );
    return false;
  } finally {
    await context.close();
  }
}

async function main() {
  if (!(await isFile(path.join(distDir, "index.html")))) {
    console.error("web/dist/index.html is missing: run `npm run build` first.");
    return 1;
  }
  const tests = await loadTests();
  const probeDir = await mkdtemp(path.join(tmpdir(), "quillpad-e2e-probe-"));
  let server;
  let browser;
  let passed = 0;
  let failed = 0;
  try {
    await buildProbe(probeDir);
    server = await startServer(probeDir);
    const baseUrl = `http://127.0.0.1:${server.address().port}/`;
    // Each launch runs on a fresh temporary profile that playwright removes on close.
    browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: chromiumArgs,
    });
    for (const entry of tests) {
      if (await runTest(browser, baseUrl, entry)) passed += 1;
      else failed += 1;
    }
  } finally {
    await browser?.close();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    await rm(probeDir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 && passed > 0 ? 0 : 1;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error);
    console.log("0 passed, 1 failed");
    process.exit(1);
  },
);
