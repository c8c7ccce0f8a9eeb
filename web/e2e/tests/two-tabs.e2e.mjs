// Two tabs of one browser on one profile kept on disk, both open on the page: both add a word at
// the same moment, both answer a card at the same moment, and then one tab, open since before,
// edits the meanings of a word the other tab has just answered. Every change both tabs reported
// as stored must be in the store, a tab must show the other's new word without a reload, and all
// of it must still be there once the browser is closed and started again on the profile.

import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { typoFor } from "../main-road-figures.mjs";
import { openProfile, probe, storedDatabase, test } from "../harness.mjs";
import { answeringCard, cardWord, clickTogether, openTab, openTwoTabs, stamped } from "../tabs.mjs";

const addedWords = ["tabsapple", "tabspear"];
const editedMeaning = "另一页改过的释义";

const storedBook = (page) =>
  probe(page, async (m) => ({
    words: await m.gateway.listWords(),
    logs: await m.gateway.listReviewLogs(),
  }));

/** Opens the word form with `button`; answers it once it has put the focus in its first field. */
async function openForm(page, button, title) {
  await button.click();
  const form = page.getByRole("dialog", { name: title });
  const first = form.getByPlaceholder("例如：reflection");
  await first.waitFor();
  await page.waitForFunction(
    () => globalThis.document.activeElement?.getAttribute("placeholder") === "例如：reflection",
  );
  return form;
}

async function noticeShows(page, message) {
  await page.locator(".toast__message", { hasText: message }).first().waitFor();
}

async function startEndless(page, baseUrl) {
  await page.goto(`${baseUrl}#/study`);
  await page.getByRole("button", { name: "进入无尽模式" }).click();
  await answeringCard(page, 1);
}

/** What the store must hold after the three overlaps; an empty list when it holds all of it. */
function losses({ words, logs }, { answered, edited }) {
  const lost = [];
  const byId = new Map(words.map((word) => [word.id, word]));
  const spelled = new Set(words.map((word) => word.word));
  for (const word of addedWords) {
    if (!spelled.has(word)) lost.push(`the word ${word} added at the same moment as the other`);
  }
  for (const word of answered) {
    const stored = byId.get(word.id);
    if (stored?.attemptCount !== 1 || stored.correctCount !== 1) {
      lost.push(`the answer to ${word.word} given at the same moment as the other`);
    }
    if (!logs.some((log) => log.wordId === word.id && log.result === "correct")) {
      lost.push(`the log of the answer to ${word.word}`);
    }
  }
  const stored = byId.get(edited.id);
  if (JSON.stringify(stored?.meanings) !== JSON.stringify([editedMeaning])) {
    lost.push(`the edit of ${edited.word}`);
  }
  if (stored?.attemptCount !== 1 || stored.wrongCount !== 1) {
    lost.push(`the answer to ${edited.word} under the later edit from an older copy`);
  }
  if (!logs.some((log) => log.wordId === edited.id && log.result === "wrong")) {
    lost.push(`the log of the answer to ${edited.word}`);
  }
  return lost;
}

test("two tabs of one browser keep each other's changes, also after a restart", async ({
  baseUrl,
}) => {
  const dir = await mkdtemp(path.join(tmpdir(), "quillpad-e2e-tabs-"));
  try {
    let context = await openProfile(dir);
    const errors = [];
    const [tabA, tabB] = await openTwoTabs(context, errors, baseUrl);
    const seeded = await storedBook(tabA);

    // Both tabs add a word at the same moment.
    const addButtons = [];
    for (const [tab, word] of [
      [tabA, addedWords[0]],
      [tabB, addedWords[1]],
    ]) {
      const add = tab.getByRole("button", { name: "新增单词" }).first();
      const form = await openForm(tab, add, "新增词条");
      await form.getByPlaceholder("例如：reflection").fill(word);
      await form.getByPlaceholder(/^每行一个释义/).fill("两页同时加入");
      addButtons.push(form.getByRole("button", { name: "加入词库" }));
    }
    await clickTogether(addButtons);
    await noticeShows(tabA, "词条已加入词库");
    await noticeShows(tabB, "词条已加入词库");

    // Tab A shows tab B's word without a reload.
    await tabA.getByLabel("搜索词库").fill(addedWords[1]);
    const shown = await tabA
      .locator(".word-table tbody tr", { hasText: addedWords[1] })
      .waitFor({ timeout: 10_000 })
      .then(
        () => [],
        () => [`tab A showing the word ${addedWords[1]} that tab B added`],
      );

    // Both tabs answer a card at the same moment, each a different one, right.
    await startEndless(tabA, baseUrl);
    await startEndless(tabB, baseUrl);
    let book = await storedBook(tabA);
    const cardA = await cardWord(tabA, book.words);
    let cardB = await cardWord(tabB, book.words);
    // The cards are drawn at random: tab B starts again until it shows another card than tab A.
    for (let draw = 1; cardB.id === cardA.id; draw += 1) {
      assert.ok(draw <= 10, "tab B keeps drawing tab A's card");
      await tabB.reload();
      await startEndless(tabB, baseUrl);
      cardB = await cardWord(tabB, book.words);
    }
    await tabA.locator("#study-answer").fill(cardA.word);
    await tabB.locator("#study-answer").fill(cardB.word);
    await clickTogether([tabA, tabB].map((tab) => tab.getByRole("button", { name: "提交答案" })));
    await stamped(tabA, "CORRECT");
    await stamped(tabB, "CORRECT");

    // Tab B goes back to the word book, opened before tab A answers the next card wrong; then
    // tab B edits that word's meanings.
    await tabB.goto(`${baseUrl}#/words`);
    await tabB.waitForSelector(".word-table tbody tr");
    await tabA.getByRole("button", { name: "下一题" }).click();
    await answeringCard(tabA, 2);
    book = await storedBook(tabA);
    const answeredWrong = await cardWord(tabA, book.words);
    await tabA.locator("#study-answer").fill(typoFor(answeredWrong));
    await tabA.getByRole("button", { name: "提交答案" }).click();
    await stamped(tabA, "INCORRECT");
    await tabB.getByLabel("搜索词库").fill(answeredWrong.word);
    const edit = tabB.getByRole("button", { name: `编辑 ${answeredWrong.word}`, exact: true });
    const form = await openForm(tabB, edit, "编辑词条");
    await form.getByPlaceholder(/^每行一个释义/).fill(editedMeaning);
    await form.getByRole("button", { name: "保存修改" }).click();
    await noticeShows(tabB, "词条已更新");

    const expected = { answered: [cardA, cardB], edited: answeredWrong };
    const before = await storedBook(tabA);
    const records = await storedDatabase(tabA);
    assert.deepEqual([...shown, ...losses(before, expected)], [], "lost before the restart");
    assert.equal(before.words.length, seeded.words.length + 2);
    assert.deepEqual(errors, []);
    await context.close();

    context = await openProfile(dir);
    const reopened = await openTab(context, errors, `${baseUrl}#/words`);
    const after = await storedBook(reopened);
    assert.deepEqual(losses(after, expected), [], "lost after the restart");
    assert.deepEqual(after, before);
    assert.deepEqual(await storedDatabase(reopened), records);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});
