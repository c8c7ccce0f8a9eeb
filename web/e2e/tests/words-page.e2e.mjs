// The word book road in the browser: the learner adds a word through the form, finds it by
// search, sees it starred, moves it into a new group, pauses the group, imports a small word list
// through the dialog and reads its report, and deletes the word; the rows read back through the
// gateway after each step show exactly that.

import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { probe, test } from "../harness.mjs";
import {
  groupName,
  importFileName,
  importRecords,
  importReport,
  leadFigures,
  newWord,
} from "../words-road-figures.mjs";

const outDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "out");

const storedBook = (page) =>
  probe(page, async (m) => ({
    words: await m.gateway.listWords(),
    groups: await m.gateway.listGroups(),
  }));
const byWord = (book, text) => book.words.find((w) => w.word === text);
const lead = (page) => page.locator(".page-head__lead").innerText();
const shownWords = (page) => page.locator(".word-table tbody .word-cell__word").allInnerTexts();

async function noticeShows(page, message) {
  await page.locator(".toast__message", { hasText: message }).first().waitFor();
}

test("the word book road: form, search, star, group, pause, import, delete", async ({
  page,
  baseUrl,
}) => {
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(`${baseUrl}#/words`);
  await page.waitForSelector(".word-table tbody tr");
  const fresh = await storedBook(page);
  const seedCount = fresh.words.length;
  assert.equal(seedCount, 78);
  assert.ok((await lead(page)).startsWith(leadFigures(seedCount, seedCount)));
  await mkdir(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "words-1240x860.png") });

  // Add a word through the form.
  await page.getByRole("button", { name: "新增单词" }).first().click();
  const form = page.getByRole("dialog", { name: "新增词条" });
  await form.getByPlaceholder("例如：reflection").fill(newWord.word);
  await form.getByPlaceholder(/^每行一个释义/).fill(newWord.meaningsText);
  await form.getByPlaceholder("考研, 阅读").fill(newWord.tagsText);
  await page.screenshot({ path: path.join(outDir, "words-form-1240x860.png") });
  await form.getByRole("button", { name: "加入词库" }).click();
  await noticeShows(page, "词条已加入词库");
  const added = await storedBook(page);
  assert.equal(added.words.length, seedCount + 1);
  const word = byWord(added, newWord.word);
  assert.deepEqual(
    [word.meanings, word.tags, word.category, word.difficulty, word.groupId, word.mark],
    [newWord.meanings, newWord.tags, "核心词汇", 2, null, "none"],
  );

  // Find it by search.
  await page.getByLabel("搜索词库").fill(newWord.word.toUpperCase());
  assert.deepEqual(await shownWords(page), [newWord.word]);
  assert.equal(
    (await page.locator(".ledger-meta").innerText()).split(" · ")[0],
    `显示 1 / ${seedCount + 1} 条（练习池有效勾选）`,
  );

  // Star it (the card reader's mark, set through the gateway), and see the page show it.
  await probe(page, (m, id) => m.gateway.setWordMark(id, "starred", Date.now()), word.id);
  assert.equal(byWord(await storedBook(page), newWord.word).mark, "starred");
  // Leave the page and come back, so that it reads the book afresh.
  await page.goto(`${baseUrl}#/`);
  await page.locator(".words-page").waitFor({ state: "detached" });
  await page.goto(`${baseUrl}#/words`);
  await page.locator(".word-mark--starred").waitFor();
  assert.equal(await page.locator(".word-table tbody .word-mark").innerText(), "收藏");
  await page.getByRole("button", { name: /^筛选/ }).click();
  await page.getByLabel("按标记筛选").selectOption("starred");
  assert.deepEqual(await shownWords(page), [newWord.word]);
  await page.getByLabel("按标记筛选").selectOption("");

  // Move it into a new group.
  await page.getByRole("button", { name: "新建分组" }).click();
  await page.getByPlaceholder("例如：阅读高频词").fill(groupName);
  await page.getByRole("button", { name: "创建分组" }).click();
  await noticeShows(page, `已创建分组「${groupName}」`);
  const [group] = (await storedBook(page)).groups;
  assert.deepEqual([group.name, group.enabled], [groupName, true]);
  await page.getByRole("button", { name: `管理分组 ${groupName} 的单词` }).click();
  const manager = page.getByRole("dialog", { name: "管理分组单词" });
  await manager.getByLabel("搜索分组单词").fill(newWord.word);
  await manager.getByRole("checkbox", { name: `分组词条 ${newWord.word}` }).check();
  await page.screenshot({ path: path.join(outDir, "words-group-manager-1240x860.png") });
  await manager.getByRole("button", { name: "保存分组" }).click();
  await noticeShows(page, `「${groupName}」已更新：加入 1 个`);
  const grouped = await storedBook(page);
  assert.equal(byWord(grouped, newWord.word).groupId, group.id);
  assert.equal(grouped.words.filter((w) => w.groupId === group.id).length, 1);

  // Pause the group: the word leaves the practice pool.
  // The switch follows the stored group, so it turns off once the browser has committed the
  // change, a moment after the click: a plain click, then wait for what the page shows.
  const groupSwitch = page.getByRole("checkbox", { name: `启用分组 ${groupName}` });
  await groupSwitch.click();
  await page.getByText("勾选的词被分组暂停").waitFor();
  assert.equal(await groupSwitch.isChecked(), false);
  assert.ok((await lead(page)).startsWith(leadFigures(seedCount + 1, seedCount)));
  const paused = await storedBook(page);
  assert.equal(paused.groups[0].enabled, false);
  assert.equal(byWord(paused, newWord.word).enabled, true, "the word's own switch stays on");

  // Import a small word list through the dialog and read its report.
  await page.getByRole("button", { name: "清除搜索" }).click();
  await page.getByRole("button", { name: "导入导出" }).click();
  await page.getByLabel("选择要导入的 JSON 文件").setInputFiles({
    name: importFileName,
    mimeType: "application/json",
    buffer: Buffer.from(JSON.stringify(importRecords)),
  });
  const options = page.getByRole("dialog", { name: "导入设置" });
  await options.getByText(importFileName).waitFor();
  await options.getByRole("button", { name: "开始导入" }).click();
  const report = page.getByRole("dialog", { name: "导入结果" });
  await report.waitFor();
  const figures = await report
    .locator(".import-report__summary")
    .evaluate((list) =>
      Object.fromEntries(
        [...list.children].map((c) => [
          c.querySelector("dt").textContent,
          c.querySelector("dd").textContent,
        ]),
      ),
    );
  assert.deepEqual(figures, importReport.figures);
  const issues = await report.locator(".import-issues > li").allTextContents();
  assert.deepEqual(
    issues.map((t) => t.replace(/\s+/g, "")),
    importReport.issues,
  );
  await page.screenshot({ path: path.join(outDir, "words-import-report-1240x860.png") });
  await noticeShows(page, importReport.notice);
  await report.getByRole("button", { name: "知道了" }).first().click();
  const imported = await storedBook(page);
  assert.equal(imported.words.length, seedCount + 3);
  assert.deepEqual(byWord(imported, "nib").meanings, ["笔尖"]);
  assert.deepEqual(byWord(imported, "inkwell").tags, ["文具"]);
  assert.equal(byWord(imported, newWord.word).meanings.length, 3, "the present word is skipped");

  // Delete the word: it is shown again once the list shows every word.
  await page.getByLabel("搜索词库").fill(newWord.word);
  await page.getByRole("button", { name: "显示全部词条" }).click();
  await page.getByRole("button", { name: `删除 ${newWord.word}` }).click();
  const confirm = page.getByRole("dialog", { name: "删除这个单词？" });
  await confirm.getByRole("button", { name: "确认删除" }).click();
  await noticeShows(page, `已删除「${newWord.word}」及其复习记录`);
  const end = await storedBook(page);
  assert.equal(byWord(end, newWord.word), undefined);
  assert.equal(end.words.length, seedCount + 2);
  assert.equal(end.groups.length, 1);

  await page.setViewportSize({ width: 960, height: 640 });
  await page.getByRole("button", { name: "清除搜索" }).click();
  await page.screenshot({ path: path.join(outDir, "words-960x640.png") });
});
