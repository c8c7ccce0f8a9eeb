// The small test registry of the end-to-end runs. A test file registers its tests with `test`;
// each test receives a fresh browser context and page.

import { chromium } from "playwright-core";

/** The switches every chromium of the end-to-end runs starts with. */
export const chromiumArgs = [
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** Starts chromium on the profile kept in `dir`, as a learner's browser starts on its own. */
export function openProfile(dir) {
  return chromium.launchPersistentContext(dir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: chromiumArgs,
    viewport: { width: 1240, height: 860 },
  });
}

const registered = [];

/** Registers one end-to-end test: `run({ page, baseUrl, probe })`. */
export function test(name, run) {
  registered.push({ name, run });
}

export function registeredTests() {
  return registered;
}

/** Path of the module that hands the page's gateway to a test, on the test server. */
export const probePath = "/__e2e__/probe.js";

/**
 * Runs `body(probeModule, arg)` inside the page, with the gateway module loaded from the probe.
 * `body` is sent to the page as source, so it may use only its arguments.
 */
export function probe(page, body, arg) {
  return page.evaluate(
    async ({ source, path, arg: value }) => {
      const module = await import(path);
      const run = new Function(`return (${source})`)();
      return run(module, value);
    },
    { source: body.toString(), path: probePath, arg },
  );
}

/**
 * The browser store's entries as the browser holds them, read straight from IndexedDB without
 * the page's code: an object from key to stored text ({} while the page has stored nothing).
 */
export function storedEntries(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const request = globalThis.indexedDB.open("quillpad");
        // No database yet: leave it to the page to create, with its store.
        request.onupgradeneeded = () => request.transaction.abort();
        request.onerror = () => (request.error?.name === "AbortError" ? resolve({}) : reject());
        request.onsuccess = () => {
          const db = request.result;
          const transaction = db.transaction("entries");
          const keys = transaction.objectStore("entries").getAllKeys();
          const values = transaction.objectStore("entries").getAll();
          transaction.oncomplete = () => {
            db.close();
            resolve(Object.fromEntries(keys.result.map((key, i) => [key, values.result[i]])));
          };
          transaction.onabort = () => reject(transaction.error);
        };
      }),
  );
}
