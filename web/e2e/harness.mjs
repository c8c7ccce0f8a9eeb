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
 * The browser store's database as the browser holds it, whatever its layout, read straight from
 * IndexedDB without the page's code: `{ version, stores }`, with each object store's name mapped
 * to its [key, value] pairs in key order (`{ version: 0, stores: {} }` while there is no
 * database). Two reads compare equal when nothing was written between them.
 */
export function storedDatabase(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const request = globalThis.indexedDB.open("quillpad");
        // No database yet: leave it to the page to create.
        request.onupgradeneeded = () => request.transaction.abort();
        request.onerror = () =>
          request.error?.name === "AbortError"
            ? resolve({ version: 0, stores: {} })
            : reject(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const names = [...db.objectStoreNames].sort();
          const stores = {};
          if (names.length === 0) {
            db.close();
            resolve({ version: db.version, stores });
            return;
          }
          const transaction = db.transaction(names);
          for (const name of names) {
            const keys = transaction.objectStore(name).getAllKeys();
            const values = transaction.objectStore(name).getAll();
            values.onsuccess = () => {
              stores[name] = keys.result.map((key, i) => [key, values.result[i]]);
            };
          }
          transaction.oncomplete = () => {
            db.close();
            resolve({ version: db.version, stores });
          };
          transaction.onabort = () => {
            db.close();
            reject(transaction.error);
          };
        };
      }),
  );
}
