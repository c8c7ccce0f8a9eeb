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
 * a key to its text, `urls` a key to an address of the same site the text is fetched from (for a
 * book too large to hand over through the test's channel). The write is committed to disk before
 * this resolves; a database already there at another version makes it reject.
 */
export function seedOldLayout(page, { texts = {}, urls = {} }) {
  return page.evaluate(
    async ({ texts: given, urls: fetched }) => {
      const entries = Object.entries(given);
      for (const [key, url] of Object.entries(fetched)) {
        const response = await globalThis.fetch(url);
        if (!response.ok) throw new Error(`${url}: ${response.status}`);
        entries.push([key, await response.text()]);
      }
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
    { texts, urls },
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
