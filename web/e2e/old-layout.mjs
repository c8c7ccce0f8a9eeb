// A book put into a profile the way earlier versions of the browser store kept it, before the page
// has ever run there: the two JSON texts under their keys in IndexedDB "quillpad" version 1, store
// "entries", or, older still, in the site's local storage. Both run in a page of the site that
// holds no script of ours (a plain file the server sends), so the page itself finds the book
// there on its first open, as a learner's browser would hold it.

/** The keys of the two texts: the book and the backups. */
export const bookKey = "quillpad.webdb.v1";
export const backupsKey = "quillpad.webbackups.v1";

/** A path of the test server that answers with a plain file, not with the page. */
export const plainPath = "seed_words.json";

/**
 * Creates IndexedDB "quillpad" version 1 with its store "entries" and puts the texts: `texts` maps
 * a key to its text, `urls` a key to an address of the same site the text is fetched from, and
 * `made` a key to the name of a global the page's own script made the text in (both for a book
 * too large to hand over through the test's channel). The write is committed to disk before this
 * resolves; a database already there at another version makes it reject.
 */
export function seedOldLayout(page, { texts = {}, urls = {}, made = {} }) {
  return page.evaluate(
    async ({ texts: given, urls: fetched, made: globals }) => {
      const entries = Object.entries(given);
      for (const [key, url] of Object.entries(fetched)) {
        const response = await globalThis.fetch(url);
        if (!response.ok) throw new Error(`${url}: ${response.status}`);
        entries.push([key, await response.text()]);
      }
      for (const [key, name] of Object.entries(globals)) entries.push([key, globalThis[name]]);
      const db = await new Promise((resolve, reject) => {
        const request = globalThis.indexedDB.open("quillpad", 1);
        request.onupgradeneeded = () => request.result.createObjectStore("entries");
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error("the database is held open elsewhere"));
      });
      try {
        await new Promise((resolve, reject) => {
          const transaction = db.transaction("entries", "readwrite", { durability: "strict" });
          const store = transaction.objectStore("entries");
          for (const [key, text] of entries) store.put(text, key);
          transaction.oncomplete = () => resolve();
          transaction.onabort = () => reject(transaction.error);
        });
      } finally {
        db.close();
      }
      return entries.map(([key, text]) => [key, text.length]);
    },
    { texts, urls, made },
  );
}

/** Puts the texts into the site's local storage, where the oldest versions kept them. */
export function seedLocalStorage(page, texts) {
  return page.evaluate((given) => {
    for (const [key, text] of Object.entries(given)) globalThis.localStorage.setItem(key, text);
  }, texts);
}

/** The texts still in the site's local storage under `keys` (null where there is none). */
export function localTexts(page, keys = [bookKey, backupsKey]) {
  return page.evaluate(
    (names) => names.map((key) => globalThis.localStorage.getItem(key)),
    [...keys],
  );
}

/**
 * Plays a tab of the earlier version that is still open: opens IndexedDB "quillpad" version 1,
 * puts `texts` into "entries" as `seedOldLayout` does, and keeps the connection open without a
 * handler for a newer version's request, as that version did. `holdingWrite` writes through it,
 * and closing the page lets the database go.
 */
export function holdOldLayout(page, texts) {
  return page.evaluate(async (given) => {
    const db = await new Promise((resolve, reject) => {
      const request = globalThis.indexedDB.open("quillpad", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("entries");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    globalThis.__heldDatabase = db;
    await new Promise((resolve, reject) => {
      const transaction = db.transaction("entries", "readwrite", { durability: "strict" });
      for (const [key, text] of Object.entries(given)) {
        transaction.objectStore("entries").put(text, key);
      }
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error);
    });
  }, texts);
}

/** Writes `text` under `key` through the connection `holdOldLayout` keeps open. */
export function holdingWrite(page, key, text) {
  return page.evaluate(
    ({ key: name, text: value }) =>
      new Promise((resolve, reject) => {
        const transaction = globalThis.__heldDatabase.transaction("entries", "readwrite", {
          durability: "strict",
        });
        transaction.objectStore("entries").put(value, name);
        transaction.oncomplete = () => resolve();
        transaction.onabort = () => reject(transaction.error);
      }),
    { key, text },
  );
}
