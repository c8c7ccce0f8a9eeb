// Word packs and the card reader in the desktop window: from a fresh data folder (the 78 seed
// words) the learner opens the word-pack dialog on the word book page, imports the gaokao pack by
// initial letter and sees the count on its card, takes the import back in the same dialog (the
// book read by quillpad-cmd is then exactly what it was), imports it again, and reads three of its
// cards in the card reader, which remembers the last one. After exit, quillpad-cmd reads the seed
// words, the pack words and the 25 letter groups from the data folder.
//
// The dialog forgets its results when it is closed, so an undo can only follow an import made in
// the same opening of the dialog: the undo comes before the visit to the reader.
//
//   xvfb-run -a node tests/desktop/word-packs.mjs path/to/quillpad path/to/quillpad-cmd [out-dir]
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { byXpath, importPack, openPackDialog, packCard } from "./pack-dialog.mjs";
import {
  button,
  click,
  invoke,
  programPaths,
  resizeWindow,
  runCommands,
  runOnFreshFolders,
  screenshotsTo,
  storedThroughBridge,
  waitForFrame,
  withProgram,
} from "./program.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const { binary, cmdBinary, outDir } = programPaths("word-packs.mjs");

const gaokao = JSON.parse(readFileSync(path.join(here, "../../web/public/vocab/gaokao.json"), "utf8"));
const grouped = (n) => n.toLocaleString("zh-CN");
const letterOf = (word) => word.trim()[0].toUpperCase();

/** The whole book as quillpad-cmd reads it from the data folder. */
const bookOnDisk = (appDir) => {
  const [words, groups, logs] = runCommands(cmdBinary, appDir, [
    ["list_words", {}],
    ["list_groups", {}],
    ["list_review_logs", {}],
  ]);
  return { words, groups, logs };
};

const shot = screenshotsTo(outDir);

/** What the reader shows: the word, the serial at the corner and the position. */
const readerCard = (s) =>
  s.run(`const text = (css) => document.querySelector(css)?.textContent ?? null;
    return { word: text(".reader-word h2"), serial: text(".reader-page__serial"),
             position: text(".reader-position__count") };`);

async function road(s, appDir) {
  await waitForFrame(s);
  const seeded = await storedThroughBridge(s);
  assert.equal(seeded.words.length, 78);
  const before = bookOnDisk(appDir);
  assert.deepEqual(before.words, seeded.words);

  // What the pack adds to this book: the words the seeds do not already hold.
  const present = new Set(seeded.words.map((w) => w.normalizedWord));
  const fresh = gaokao.filter((w) => !present.has(w.word.trim().toLowerCase()));
  const skipped = gaokao.length - fresh.length;
  const letters = [...new Set(fresh.map((w) => letterOf(w.word)))].sort();
  assert.equal(letters.length, 25, "no gaokao word begins with X");
  const countLine =
    `新增 ${grouped(fresh.length)} 个` +
    (skipped > 0 ? `，跳过 ${grouped(skipped)} 个` : "") +
    `，分为 ${letters.length} 个分组`;

  // Import by initial letter: the count on the card, the words and groups in the book.
  await openPackDialog(s);
  await shot(s, "desktop-vocab-packs-1240x860.png");
  assert.equal(await importPack(s, "高考词汇", "按首字母分组"), countLine);
  await byXpath(s, `${packCard("高考词汇")}//button[normalize-space(.)="已导入" and @disabled]`);
  await shot(s, "desktop-vocab-packs-imported-1240x860.png");
  const imported = await invoke(s, "list_groups");
  assert.deepEqual(
    imported.map((g) => g.name),
    letters.map((letter) => `高考词汇 · ${letter}`),
  );
  assert.equal((await invoke(s, "list_words")).length, 78 + fresh.length);

  // Undo in the same dialog: the book is exactly what it was, read by quillpad-cmd.
  await click(s, await byXpath(s, `${packCard("高考词汇")}//button[normalize-space(.)="撤销本次导入"]`));
  const confirm = await s.run(
    `return document.querySelector('[aria-label="高考词汇"] .vocab-pack__confirm p').textContent`,
  );
  assert.equal(
    confirm,
    `确认撤销会删除本次导入新增的 ${grouped(fresh.length)} 个词，相关复习记录一并删除； 导入后手动编辑过的词也会被删除。 本次新建的分组若已空也会一并删除。`,
  );
  await click(s, await byXpath(s, `${packCard("高考词汇")}//button[normalize-space(.)="确认撤销"]`));
  await byXpath(s, `${packCard("高考词汇")}//button[normalize-space(.)="导入本包"]`, 30000);
  assert.deepEqual(bookOnDisk(appDir), before);

  // Import again, then read three of its cards in the reader.
  assert.equal(await importPack(s, "高考词汇", "按首字母分组"), countLine);
  await click(s, await button(s, "完成"));
  await s.run(`location.hash = "#/learn"`);
  const deckSize = 78 + fresh.length;
  await s.waitFor(
    `return document.querySelector(".reader-position__count")?.textContent === "01 / ${deckSize}"`,
    20000,
  );
  const book = await invoke(s, "list_words");
  const packWords = new Map(
    book.filter((w) => w.groupId !== null).map((w) => [w.id.slice(-6).toUpperCase(), w]),
  );
  const previous = await byXpath(s, `//button[@aria-label="上一张词卡"]`);
  const read = [];
  for (let turn = 1; turn <= 3; turn += 1) {
    // Under WebDriver a click right after a turn is now and then not taken (seen under Xvfb,
    // cause not found): click again, at most three times, while the card has not moved.
    const position = `${deckSize - turn + 1} / ${deckSize}`;
    const shown = `return document.querySelector(".reader-position__count")?.textContent`;
    const before = await s.run(shown);
    for (let attempt = 1; ; attempt += 1) {
      await click(s, previous).catch((error) => {
        if (attempt === 3 || !String(error.message).includes("click intercepted")) throw error;
      });
      const moved = await s
        .waitFor(`${shown} !== ${JSON.stringify(before)}`, 4000)
        .then(() => true, () => false);
      if (moved || attempt === 3) break;
    }
    await s.waitFor(`${shown} === ${JSON.stringify(position)}`);
    const card = await readerCard(s);
    const word = packWords.get(card.serial.replace("NO. ", ""));
    assert.ok(word, `card ${card.serial} is a pack word`);
    assert.equal(card.word, word.word);
    read.push(word.id);
  }
  assert.equal(new Set(read).size, 3);
  await shot(s, "desktop-reader-1240x860.png");
  await resizeWindow(s, 960, 640);
  await shot(s, "desktop-reader-960x640.png");
  await resizeWindow(s, 1240, 860);
  // The reader keeps its place: the last card read is the one stored.
  let stored = null;
  for (let tries = 0; tries < 100 && stored !== read[2]; tries += 1) {
    stored = (await invoke(s, "get_settings")).learn_last_word_id;
    if (stored !== read[2]) await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(stored, read[2]);
  return { deckSize, letters };
}

await runOnFreshFolders("quillpad-word-packs-", async (folders) => {
  const seen = await withProgram(binary, folders.env, async (s) => {
    const seen = await road(s, folders.appDir);
    console.log(
      "ok - the gaokao pack by letter from the dialog: the count, the undo back to the seed book, three cards in the reader",
    );
    return seen;
  });
  const disk = bookOnDisk(folders.appDir);
  assert.equal(disk.words.length, seen.deckSize);
  assert.deepEqual(
    disk.groups.map((g) => g.name),
    seen.letters.map((letter) => `高考词汇 · ${letter}`),
  );
  assert.deepEqual(disk.logs, []);
  console.log("ok - after exit, quillpad-cmd reads the seed words, the pack words and its groups");
});
