// The settings page's backup road in the browser: make a backup, change a word, restore the
// backup from the page, and after the page reloads itself the word reads as it was, with the
// restore's safety copy in the list.

import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { probe, test } from "../harness.mjs";

const outDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "out");

const toastTexts = (page) => page.locator(".toast__message").allInnerTexts();

async function waitForToast(page, pattern) {
  await page.waitForFunction(
    (source) =>
      [...globalThis.document.querySelectorAll(".toast__message")].some((toast) =>
        new RegExp(source).test(toast.textContent ?? ""),
      ),
    pattern.source,
  );
  return (await toastTexts(page)).find((text) => pattern.test(text));
}

const backupNames = (page) => page.locator(".backup-list li strong").allInnerTexts();

test("a backup restored from the settings page brings a changed word back", async ({
  page,
  baseUrl,
}) => {
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(`${baseUrl}#/settings`);
  await page.waitForSelector(".settings-page .env-badge--web");
  await page.waitForSelector(".settings-page .panel__count:text('78 词条')");
  assert.equal(await page.locator(".settings-page h1").innerText(), "设置");
  assert.deepEqual(await backupNames(page), []);

  // A manual backup, named in the notice and listed.
  await page.getByRole("button", { name: "立即备份" }).click();
  const made = await waitForToast(page, /^已生成备份：/);
  const backupName = made.slice("已生成备份：".length);
  assert.match(backupName, /^quillpad-backup-\d{4}-\d{2}-\d{2}-\d+\.sqlite3$/);
  await page.waitForSelector(`.backup-list li strong:text-is('${backupName}')`);

  // A word changed after the backup.
  const before = await probe(page, async (m) => {
    const [word] = await m.gateway.listWords();
    await m.gateway.updateWord({
      ...word,
      meanings: ["改过的释义"],
      updatedAt: word.updatedAt + 1,
    });
    return word;
  });
  const changed = await probe(
    page,
    async (m, id) => (await m.gateway.listWords()).find((w) => w.id === id),
    before.id,
  );
  assert.deepEqual(changed.meanings, ["改过的释义"]);

  await mkdir(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "settings-1240x860.png"), fullPage: true });

  // Restore it from its row; the page reloads itself after the notice.
  await page.evaluate(() => {
    globalThis.beforeRestoreReload = true;
  });
  const row = page.locator(".backup-list li", { hasText: backupName });
  await row.getByRole("button", { name: "恢复" }).click();
  const dialog = page.getByRole("dialog", { name: "恢复这份备份？" });
  await dialog.getByText(backupName).waitFor();
  await page.screenshot({ path: path.join(outDir, "settings-restore-dialog-1240x860.png") });
  await dialog.getByRole("button", { name: "确认恢复" }).click();
  const restored = await waitForToast(page, /^已恢复备份，安全快照：/);
  const safetyName = restored.slice("已恢复备份，安全快照：".length);
  // The browser store names its safety copy like any manual backup.
  assert.match(safetyName, /^quillpad-backup-\d{4}-\d{2}-\d{2}-\d+\.sqlite3$/);
  assert.notEqual(safetyName, backupName);
  await page.waitForFunction(() => globalThis.beforeRestoreReload === undefined, null, {
    timeout: 10_000,
  });

  // After the reload: the word as it was, the settings page again, the safety copy listed.
  await page.waitForSelector(".settings-page .backup-list");
  const after = await probe(
    page,
    async (m, id) => (await m.gateway.listWords()).find((w) => w.id === id),
    before.id,
  );
  assert.deepEqual(after.meanings, before.meanings);
  assert.deepEqual(after, before);
  await page.waitForFunction(
    (name) =>
      [...globalThis.document.querySelectorAll(".backup-list li strong")].some(
        (item) => item.textContent === name,
      ),
    safetyName,
  );
  assert.deepEqual((await backupNames(page)).sort(), [backupName, safetyName].sort());

  await page.setViewportSize({ width: 960, height: 640 });
  await page.screenshot({ path: path.join(outDir, "settings-960x640.png") });
});
