// The word book road in the desktop window: the learner adds a word through the form, finds it
// by search, sees it starred, moves it into a new group, pauses the group, imports a small word
// list through the dialog and reads its report, and deletes the word. The rows are read back
// through the bridge after each step, and by quillpad-cmd from the data folder once the window
// has closed.
//
//   xvfb-run -a node tests/desktop/words-road.mjs path/to/quillpad path/to/quillpad-cmd [out-dir]
//
// Screenshots go to out-dir when it is given. Exits non-zero when a check fails.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  groupName,
  importFileName,
  importRecords,
  importReport,
  leadFigures,
  newWord,
} from "../../web/e2e/words-road-figures.mjs";
import {
  button,
  click,
  element,
  invoke,
  keys,
  programPaths,
  resizeWindow,
  runCommands,
  runOnFreshFolders,
  screenshotsTo,
  type,
  waitForFrame,
  withProgram,
} from "./program.mjs";

const { binary, cmdBinary, outDir } = programPaths("words-road.mjs");

const css = (text) => JSON.stringify(text);
const labelled = (s, label) => element(s, `[aria-label=${css(label)}]`);
const byPlaceholder = (s, tag, placeholder) =>
  element(s, `${tag}[placeholder=${css(placeholder)}]`);

async function storedBook(s) {
  return { words: await invoke(s, "list_words"), groups: await invoke(s, "list_groups") };
}
const byWord = (book, text) => book.words.find((w) => w.word === text);

const noticeShows = (s, message) =>
  s.waitFor(`return [...document.querySelectorAll(".toast__message")].some(
    (n) => n.textContent === ${css(message)});`);
const lead = (s) => s.run(`return document.querySelector(".page-head__lead")?.textContent ?? ""`);
const shownWords = (s) =>
  s.run(
    `return [...document.querySelectorAll(".word-table tbody .word-cell__word")].map((n) => n.textContent);`,
  );
const waitForShown = (s, words) =>
  s.waitFor(`return JSON.stringify([...document.querySelectorAll(".word-table tbody .word-cell__word")]
    .map((n) => n.textContent)) === ${css(JSON.stringify(words))};`);

/** Replaces a field's text with key presses: select all, then type. */
async function fill(s, field, text) {
  await click(s, field);
  await s.run("arguments[0].select()", { "element-6066-11e4-a52e-4f735466cecf": field });
  await type(s, field, text);
}

const shot = screenshotsTo(outDir);

async function road(s, wordFile) {
  await waitForFrame(s);
  await s.run(`location.hash = "#/words"`);
  await s.waitFor(`return document.querySelectorAll(".word-table tbody tr").length > 0`);
  const fresh = await storedBook(s);
  const seedCount = fresh.words.length;
  assert.equal(seedCount, 78);
  assert.ok((await lead(s)).startsWith(leadFigures(seedCount, seedCount)));
  await shot(s, "desktop-words-1240x860.png");

  // Add a word through the form, typed key by key.
  await click(s, await button(s, "新增单词"));
  await s.waitFor(`return document.activeElement?.placeholder === "例如：reflection"`);
  await type(s, await byPlaceholder(s, "input", "例如：reflection"), newWord.word);
  const [firstLines, lastLine] = [
    newWord.meaningsText.split("\n")[0],
    newWord.meaningsText.split("\n")[1],
  ];
  const meanings = await element(s, `textarea[placeholder^="每行一个释义"]`);
  await type(s, meanings, firstLines);
  await type(s, meanings, keys.enter);
  await type(s, meanings, lastLine);
  await type(s, await byPlaceholder(s, "input", "考研, 阅读"), newWord.tagsText);
  await shot(s, "desktop-words-form-1240x860.png");
  await click(s, await button(s, "加入词库"));
  await noticeShows(s, "词条已加入词库");
  const added = await storedBook(s);
  assert.equal(added.words.length, seedCount + 1);
  const word = byWord(added, newWord.word);
  assert.deepEqual(
    [word.meanings, word.tags, word.category, word.difficulty, word.groupId, word.mark],
    [newWord.meanings, newWord.tags, "核心词汇", 2, null, "none"],
  );

  // Find it by search.
  await type(s, await labelled(s, "搜索词库"), newWord.word.toUpperCase());
  await waitForShown(s, [newWord.word]);

  // Star it (the card reader's mark, set through the bridge), and see the page show it.
  await invoke(s, "set_word_mark", { id: word.id, mark: "starred", now: Date.now() });
  assert.equal(byWord(await storedBook(s), newWord.word).mark, "starred");
  await s.run(`location.hash = "#/"`);
  await s.waitFor(`return !document.querySelector(".words-page")`);
  await s.run(`location.hash = "#/words"`);
  await s.waitFor(
    `return document.querySelector(".word-table tbody .word-mark--starred")?.textContent === "收藏"`,
  );
  await waitForShown(s, [newWord.word]);

  // Move it into a new group.
  await click(s, await button(s, "新建分组"));
  await type(s, await byPlaceholder(s, "input", "例如：阅读高频词"), groupName);
  await click(s, await button(s, "创建分组"));
  await noticeShows(s, `已创建分组「${groupName}」`);
  const [group] = (await storedBook(s)).groups;
  assert.deepEqual([group.name, group.enabled], [groupName, true]);
  await click(s, await labelled(s, `管理分组 ${groupName} 的单词`));
  await type(s, await labelled(s, "搜索分组单词"), newWord.word);
  await s.waitFor(`return document.querySelectorAll(".group-word").length === 1`);
  await click(s, await labelled(s, `分组词条 ${newWord.word}`));
  await shot(s, "desktop-words-group-manager-1240x860.png");
  await click(s, await button(s, "保存分组"));
  await noticeShows(s, `「${groupName}」已更新：加入 1 个`);
  assert.equal(byWord(await storedBook(s), newWord.word).groupId, group.id);

  // Pause the group: the word leaves the practice pool.
  await click(s, await labelled(s, `启用分组 ${groupName}`));
  await s.waitFor(
    `return document.querySelector(".empty-state h3")?.textContent === "勾选的词被分组暂停"`,
  );
  assert.ok((await lead(s)).startsWith(leadFigures(seedCount + 1, seedCount)));
  const paused = await storedBook(s);
  assert.equal(paused.groups[0].enabled, false);
  assert.equal(byWord(paused, newWord.word).enabled, true, "the word's own switch stays on");

  // Import a small word list through the dialog and read its report.
  await click(s, await labelled(s, "清除搜索"));
  await click(s, await button(s, "导入导出"));
  await type(s, await labelled(s, "选择要导入的 JSON 文件"), wordFile);
  await s.waitFor(
    `return document.querySelector(".import-options__file")?.textContent === ${css(importFileName)}`,
  );
  await click(s, await button(s, "开始导入"));
  await s.waitFor(`return document.querySelector(".import-report") !== null`);
  const shown = await s.run(`
    const report = document.querySelector(".import-report");
    return { figures: Object.fromEntries([...report.querySelectorAll(".import-report__summary > div")]
               .map((c) => [c.querySelector("dt").textContent, c.querySelector("dd").textContent])),
             issues: [...report.querySelectorAll(".import-issues > li")].map((li) => li.textContent.replace(/\\s+/g, "")) };`);
  assert.deepEqual(shown, { figures: importReport.figures, issues: importReport.issues });
  await noticeShows(s, importReport.notice);
  await shot(s, "desktop-words-import-report-1240x860.png");
  await click(s, await button(s, "知道了"));
  const imported = await storedBook(s);
  assert.equal(imported.words.length, seedCount + 3);
  assert.deepEqual(byWord(imported, "nib").meanings, ["笔尖"]);
  assert.equal(byWord(imported, newWord.word).meanings.length, 3, "the present word is skipped");

  // Delete the word, shown again once the list shows every word.
  await type(s, await labelled(s, "搜索词库"), newWord.word);
  await click(s, await button(s, "显示全部词条"));
  await click(s, await labelled(s, `删除 ${newWord.word}`));
  await click(s, await button(s, "确认删除"));
  await noticeShows(s, `已删除「${newWord.word}」及其复习记录`);
  const end = await storedBook(s);
  assert.equal(byWord(end, newWord.word), undefined);
  assert.equal(end.words.length, seedCount + 2);

  await click(s, await labelled(s, "清除搜索"));
  await resizeWindow(s, 960, 640);
  await shot(s, "desktop-words-960x640.png");
  await resizeWindow(s, 1240, 860);
  return end;
}

await runOnFreshFolders("quillpad-words-road-", async (folders) => {
  const fileDir = mkdtempSync(path.join(tmpdir(), "quillpad-words-file-"));
  try {
    const wordFile = path.join(fileDir, importFileName);
    writeFileSync(wordFile, JSON.stringify(importRecords));
    const end = await withProgram(binary, folders.env, async (s) => {
      const end = await road(s, wordFile);
      console.log(
        "ok - the word book road in the window: form, search, star, group, pause, import, delete",
      );
      return end;
    });
    const [words, groups] = runCommands(cmdBinary, folders.appDir, [
      ["list_words", {}],
      ["list_groups", {}],
    ]);
    assert.deepEqual({ words, groups }, end);
    console.log("ok - after exit, quillpad-cmd reads the same words and groups from the data folder");
  } finally {
    rmSync(fileDir, { recursive: true, force: true });
  }
});
