import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { probe, storedDatabase, test } from "../harness.mjs";

const outDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "out");

async function storedBook(page) {
  return probe(page, async (m) => ({
    words: (await m.gateway.listWords()).length,
    seedImported: (await m.gateway.getSettings()).seed_imported,
  }));
}

test("a fresh browser boots to the frame with the seed words stored", async ({ page, baseUrl }) => {
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(baseUrl);
  await page.waitForSelector(".app-shell nav[aria-label='主导航']");

  assert.deepEqual(await storedBook(page), { words: 78, seedImported: "true" });
  assert.equal(await page.locator(".boot-banner").count(), 0);
  assert.equal(await page.locator(".side-nav__item.is-active").innerText(), "今日\nDESK");
  // The browser build never asks for an automatic backup.
  const stored = await storedDatabase(page);
  assert.equal(stored.stores.words?.length, 78);
  assert.deepEqual(stored.stores.backups, []);

  await mkdir(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "browser-frame-1240x860.png") });
  await page.setViewportSize({ width: 960, height: 640 });
  await page.screenshot({ path: path.join(outDir, "browser-frame-960x640.png") });

  await page.goto(`${baseUrl}#/nowhere`);
  await page.reload();
  await page.waitForSelector(".app-shell nav[aria-label='主导航']");
  assert.equal(new URL(page.url()).hash, "#/");
  assert.deepEqual(await storedBook(page), { words: 78, seedImported: "true" });
});
