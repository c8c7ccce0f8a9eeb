// Word packs and the card reader in the browser build: the gaokao pack imported as one group into
// the seed book through the browser store, the count on its card, three cards read in the reader
// with the keyboard, and the undo back to the seed book.

import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { probe, test } from "../harness.mjs";

const outDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "out");

const storedBook = (page) =>
  probe(page, async (m) => ({
    words: await m.gateway.listWords(),
    groups: await m.gateway.listGroups(),
  }));

test("the gaokao pack in the browser: import, three cards in the reader, undo", async ({
  page,
  baseUrl,
}) => {
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(baseUrl);
  await page.waitForSelector(".app-shell nav[aria-label='主导航']");
  const seeded = await storedBook(page);
  assert.equal(seeded.words.length, 78);

  await page.goto(`${baseUrl}#/words`);
  await page.locator(".words-page .toolbar").waitFor();
  const folded = page.getByRole("button", { name: "导入导出", exact: true });
  if ((await folded.count()) > 0) await folded.click();
  await page.getByRole("button", { name: "一键导入词包", exact: true }).click();
  const card = page.getByRole("article", { name: "高考词汇" });
  await card.getByRole("button", { name: "导入本包" }).click();
  await card.getByRole("button", { name: "确认导入" }).click();
  const line = await card.locator(".vocab-pack__result").innerText({ timeout: 30000 });
  const present = new Set(seeded.words.map((w) => w.normalizedWord));
  const book = await storedBook(page);
  const added = book.words.length - 78;
  assert.match(line, /^新增 [\d,]+ 个，跳过 \d+ 个$/);
  assert.equal(line, `新增 ${added.toLocaleString("zh-CN")} 个，跳过 ${3671 - added} 个`);
  assert.deepEqual(
    book.groups.map((g) => g.name),
    ["高考词汇"],
  );
  assert.ok(book.words.filter((w) => w.groupId).every((w) => !present.has(w.normalizedWord)));
  await mkdir(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "browser-vocab-packs-1240x860.png") });

  // The dialog stays open on the word book page; the reader is read in a second tab of the
  // same browser store, so the undo in the dialog still follows the reading.
  const reader = await page.context().newPage();
  await reader.setViewportSize({ width: 1240, height: 860 });
  await reader.goto(`${baseUrl}#/learn`);
  await reader.waitForFunction(
    (size) =>
      globalThis.document.querySelector(".reader-position__count")?.textContent === `01 / ${size}`,
    book.words.length,
  );
  for (const [key, expected] of [
    ["ArrowLeft", book.words.length],
    ["ArrowLeft", book.words.length - 1],
    ["PageUp", book.words.length - 2],
  ]) {
    await reader.keyboard.press(key);
    const label = `${expected} / ${book.words.length}`;
    await reader.waitForFunction(
      (text) => globalThis.document.querySelector(".reader-position__count")?.textContent === text,
      label,
    );
    const shown = await reader.locator(".reader-word h2").innerText();
    assert.ok(
      book.words.some((w) => w.groupId !== null && w.word === shown),
      `${shown} is a pack word`,
    );
  }
  await reader.screenshot({ path: path.join(outDir, "browser-reader-1240x860.png") });
  await reader.setViewportSize({ width: 960, height: 640 });
  await reader.screenshot({ path: path.join(outDir, "browser-reader-960x640.png") });
  await reader.close();

  await card.getByRole("button", { name: "撤销本次导入" }).click();
  await card.getByRole("button", { name: "确认撤销" }).click();
  await card.getByRole("button", { name: "导入本包" }).waitFor({ timeout: 30000 });
  const after = await storedBook(page);
  assert.deepEqual(
    after.words.map((w) => w.id),
    seeded.words.map((w) => w.id),
  );
  assert.deepEqual(after.groups, []);
});
