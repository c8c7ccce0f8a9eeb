import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serverUrl, startStaticServer, stopServer } from "../../scripts/static-server.mjs";
import { test } from "../harness.mjs";

const distDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "dist");
const frame = ".app-shell nav[aria-label='主导航']";

test("browser mode: after one visit the page opens from its cache with the server stopped", async ({
  page,
  context,
}) => {
  // A server of its own, so that stopping it leaves the other tests' server alone.
  const server = await startStaticServer({ root: distDir });
  const url = serverUrl(server);
  try {
    await page.goto(url);
    await page.waitForSelector(frame);
    // After load the page registers the worker, which caches the shell and takes over the page.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const registration = await page.evaluate(async () => {
      const all = await navigator.serviceWorker.getRegistrations();
      return all.map((r) => ({ scope: r.scope, script: r.active?.scriptURL }));
    });
    assert.deepEqual(registration, [{ scope: url, script: `${url}sw.js` }]);
    const cached = await page.evaluate(async () => {
      const cache = await globalThis.caches.open("quillpad-app-v1");
      return (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
    });
    const bundle = await page.evaluate(() =>
      [...globalThis.document.querySelectorAll("script[src], link[rel=stylesheet]")].map(
        (element) => new URL(element.src || element.href).pathname,
      ),
    );
    for (const file of ["/", "/index.html", "/manifest.webmanifest", ...bundle]) {
      assert.ok(cached.includes(file), `${file} is not cached: ${cached.join(", ")}`);
    }
  } finally {
    await stopServer(server);
  }

  // The server is gone: nothing reaches the network any more.
  assert.equal(
    await page.evaluate(() =>
      fetch("/seed_words.json").then(
        () => "answered",
        () => "failed",
      ),
    ),
    "failed",
  );
  await page.reload();
  await page.waitForSelector(frame);
  assert.equal(await page.title(), "Quillpad · 笔耕墨语");

  // A fresh tab on another route opens from the cache as well, styled by the cached sheet.
  const second = await context.newPage();
  await second.goto(`${url}#/words`);
  await second.waitForSelector(frame);
  assert.equal(await second.locator(".side-nav__item.is-active").innerText(), "词库\nWORDS");
  assert.ok(await second.evaluate(() => globalThis.document.styleSheets[0].cssRules.length > 0));
  await second.close();
});
