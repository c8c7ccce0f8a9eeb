// Runs the end-to-end tests: serves the built page (web/dist) from a loopback server on a free
// port, opens it in Debian's chromium through playwright-core and runs every e2e/tests/*.e2e.mjs
// file, or only those whose name holds the text given as the first argument (`npm run e2e --
// two-tabs`). Exits non-zero when a test fails or none ran.

import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { isFile, serverUrl, startStaticServer, stopServer } from "../scripts/static-server.mjs";
import { chromiumArgs, probePath, registeredTests } from "./harness.mjs";
import { buildProbe } from "./page-server.mjs";

const e2eDir = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.dirname(e2eDir);
const distDir = path.join(webDir, "dist");
const testsDir = path.join(e2eDir, "tests");

/** Serves the built page, with the probe module beside it. */
function startServer(probeDir) {
  return startStaticServer({
    root: distDir,
    mounts: { [path.posix.dirname(probePath) + "/"]: probeDir },
  });
}

async function loadTests(only = "") {
  const files = (await readdir(testsDir))
    .filter((name) => name.endsWith(".e2e.mjs") && name.includes(only))
    .sort();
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
  const tests = await loadTests(process.argv[2]);
  const probeDir = await mkdtemp(path.join(tmpdir(), "quillpad-e2e-probe-"));
  let server;
  let browser;
  let passed = 0;
  let failed = 0;
  try {
    await buildProbe(webDir, probeDir);
    server = await startServer(probeDir);
    const baseUrl = serverUrl(server);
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
    if (server) await stopServer(server);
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
