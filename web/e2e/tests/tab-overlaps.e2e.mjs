// Two tabs of one browser on one profile kept on disk, each change of one tab overlapping a change
// of the other to the same record: the same card answered wrong in both tabs (one after the other,
// and at one moment), an edit saved from a dialog opened before the other tab moved the word into
// a group and changed its meanings, and a group renamed in one tab while the other pauses it. Each
// change is worked out over the record as stored, so every one of them must be in the store, and
// still there once the browser is closed and started again on the profile; the store is read
// straight from IndexedDB.
//
// E2E_OVERLAP_RUNS repeats each overlap (default once); every run counts, and the summary says how
// many runs of each overlap kept everything.

import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { isDeepStrictEqual } from "node:util";
import { typoFor } from "../main-road-figures.mjs";
import { answeringCard, cardWord, clickTogether, openTab, openTwoTabs, stamped } from "../tabs.mjs";
import { openProfile, probe, storedDatabase, test } from "../harness.mjs";

const runs = Number(process.env.E2E_OVERLAP_RUNS ?? "1");
assert.ok(Number.isInteger(runs) && runs >= 1, `E2E_OVERLAP_RUNS=${process.env.E2E_OVERLAP_RUNS}`);

const refusedUndo = "这个单词的学习进度已在别处更新，无法撤销这次作答";

/** The book as stored, straight from IndexedDB: words and groups by id, and the logs. */
async function storedRecords(page) {
  const { version, stores } = await storedDatabase(page);
  assert.equal(version, 2, "the database version");
  const byId = (name) => new Map((stores[name] ?? []).map(([key, value]) => [key, value]));
  return {
    words: byId("words"),
    groups: byId("groups"),
    logs: (stores.logs ?? []).map(([, log]) => log),
    book: { words: stores.words, groups: stores.groups, logs: stores.logs },
  };
}

/** Loads the tab again on the word book, whatever it showed. */
async function freshWordBook(page, baseUrl) {
  await page.goto(`${baseUrl}#/words`);
  await page.reload({ waitUntil: "domcontentloaded" });
  await page.waitForSelector(".word-table tbody tr");
}

/** Waits until the dialog has closed after a save; a dialog that stays fails with its message. */
async function closes(dialog, what) {
  try {
    await dialog.waitFor({ state: "detached", timeout: 10_000 });
  } catch {
    const shown = await dialog.locator("[role=alert]").allInnerTexts();
    throw new Error(`${what} was not saved: ${shown.join(" / ") || "the dialog stayed open"}`);
  }
}

/** Opens the word form of `word` on the word book. */
async function openEditForm(page, word) {
  await page.getByLabel("搜索词库").fill(word.word);
  await page.getByRole("button", { name: `编辑 ${word.word}`, exact: true }).click();
  const form = page.getByRole("dialog", { name: "编辑词条" });
  await form.getByPlaceholder("例如：reflection").waitFor();
  return form;
}

async function createGroup(page, name) {
  await page.getByRole("button", { name: "新建分组" }).click();
  const dialog = page.getByRole("dialog", { name: "新建分组" });
  await dialog.getByPlaceholder("例如：阅读高频词").fill(name);
  await dialog.getByRole("button", { name: "创建分组" }).click();
  await closes(dialog, `the group ${name}`);
}

const groupSwitch = (page, name) => page.getByLabel(`启用分组 ${name}`, { exact: true });

// ---- the same card in both tabs

/** The figure under `label` in the tab's feedback. */
function feedbackFigure(page, label) {
  return page.evaluate((wanted) => {
    for (const row of globalThis.document.querySelectorAll(".feedback__grid > div")) {
      if (row.querySelector("dt")?.textContent?.trim() === wanted) {
        return row.querySelector("dd")?.textContent?.trim() ?? null;
      }
    }
    return null;
  }, label);
}

/**
 * Both tabs show `word` as their first card (the practice pool holds only it for the while), and
 * both answer it wrong: tab A first and then tab B, or both at one moment. The tab whose answer
 * went first then tries the typo undo, which the later answer must refuse.
 */
async function sameCardWrong({ tabA, tabB, baseUrl, word, allIds, lost }, together) {
  await probe(
    tabA,
    async (m, { ids, id }) => {
      await m.gateway.setWordsEnabled(
        ids.filter((other) => other !== id),
        false,
      );
      await m.gateway.setWordsEnabled([id], true);
    },
    { ids: allIds, id: word.id },
  );
  try {
    const { words } = await storedRecords(tabA);
    for (const tab of [tabA, tabB]) {
      await tab.goto(`${baseUrl}#/study`);
      await tab.reload({ waitUntil: "domcontentloaded" });
      await tab.getByRole("button", { name: "进入无尽模式" }).click();
      await answeringCard(tab, 1);
      assert.equal((await cardWord(tab, [...words.values()])).id, word.id, "the card shown");
      await tab.locator("#study-answer").fill(typoFor(word));
    }
    const submits = [tabA, tabB].map((tab) => tab.getByRole("button", { name: "提交答案" }));
    if (together) {
      await clickTogether(submits);
    } else {
      await submits[0].click();
      await stamped(tabA, "INCORRECT");
      await submits[1].click();
    }
    await stamped(tabA, "INCORRECT");
    await stamped(tabB, "INCORRECT");
    const shown = [await feedbackFigure(tabA, "答题次数"), await feedbackFigure(tabB, "答题次数")];
    const expected = together && shown[0] === "2" ? ["2", "1"] : ["1", "2"];
    if (!isDeepStrictEqual(shown, expected)) {
      lost.push(`tabs A and B show ${shown.join(" and ")} attempts`);
    }

    const earlier = shown[1] === "1" ? tabB : tabA;
    await earlier.getByRole("button", { name: "手滑打错了" }).click();
    const undo = await earlier
      .waitForFunction(
        (message) => {
          const doc = globalThis.document;
          if (doc.querySelector(".study-card .inline-error")?.textContent?.includes(message)) {
            return "refused";
          }
          const stamp = doc.querySelector(".feedback__stamp")?.textContent?.trim();
          return stamp === "SKIPPED" ? "taken back" : null;
        },
        refusedUndo,
        { timeout: 10_000 },
      )
      .then(
        (handle) => handle.jsonValue(),
        () => "neither refused nor taken back",
      );
    if (undo !== "refused") lost.push(`the earlier answer's typo undo: ${undo}`);
  } finally {
    await probe(tabA, (m, ids) => m.gateway.setWordsEnabled(ids, true), allIds);
  }

  return ({ words, logs }) => {
    const lost = [];
    const stored = words.get(word.id);
    if (
      stored?.attemptCount !== 2 ||
      stored.wrongCount !== 2 ||
      stored.correctCount !== 0 ||
      stored.lastResult !== "wrong"
    ) {
      lost.push(`${word.word}: attempts ${stored?.attemptCount}, wrong ${stored?.wrongCount}`);
    }
    // The answers were graded one after the other, in the order their changes were stored
    // (given at one moment, a later click may be stored first): the first over the fresh word,
    // the second over what the first stored.
    const own = logs.filter((log) => log.wordId === word.id);
    const first = own.find((log) => log.weightBefore === word.weight);
    const second = own.find((log) => log !== first);
    if (own.length !== 2 || own.some((log) => log.result !== "wrong")) {
      lost.push(`${word.word}: logs ${JSON.stringify(own.map((log) => log.result))}`);
    } else if (!first || second.weightBefore !== first.weightAfter) {
      const weights = own.map((log) => `${log.weightBefore} → ${log.weightAfter}`).join(", ");
      lost.push(`${word.word}: an answer was graded over an older weight (${weights})`);
    } else if (stored && second.weightAfter !== stored.weight) {
      lost.push(`${word.word}: the stored weight is not the second answer's`);
    }
    return lost;
  };
}

// ---- an edit saved from an older dialog

/**
 * Tab B opens the word form of `word`; tab A then moves the word into a new group and changes
 * its meanings; tab B saves a note from its form, opened before all that.
 */
async function staleEditDialog({ tabA, tabB, baseUrl, word, run }) {
  const group = `甲组 ${run}`;
  const meanings = [`甲改的释义 ${run}`];
  const note = `乙写的备注 ${run}`;
  await freshWordBook(tabA, baseUrl);
  await freshWordBook(tabB, baseUrl);
  const before = (await storedRecords(tabA)).words.get(word.id);

  const formB = await openEditForm(tabB, word);

  await createGroup(tabA, group);
  await tabA.getByRole("button", { name: `管理分组 ${group} 的单词` }).click();
  const manager = tabA.getByRole("dialog", { name: "管理分组单词" });
  await manager.getByLabel("搜索分组单词").fill(word.word);
  await manager.getByLabel(`分组词条 ${word.word}`, { exact: true }).check();
  await manager.getByRole("button", { name: "保存分组" }).click();
  await closes(manager, `moving ${word.word} into ${group}`);
  const formA = await openEditForm(tabA, word);
  await formA.getByPlaceholder(/^每行一个释义/).fill(meanings.join("\n"));
  await formA.getByRole("button", { name: "保存修改" }).click();
  await closes(formA, `tab A's meanings of ${word.word}`);

  await formB.getByPlaceholder(/^例如：reflect v\./).fill(note);
  await formB.getByRole("button", { name: "保存修改" }).click();
  await closes(formB, `tab B's note on ${word.word}`);

  return ({ words, groups }) => {
    const stored = words.get(word.id);
    const groupId = [...groups.values()].find((g) => g.name === group)?.id;
    if (!stored || !groupId) return [`${word.word} or ${group} is gone`];
    const lost = [];
    if (stored.groupId !== groupId) lost.push(`${word.word}: tab A's group`);
    if (!isDeepStrictEqual(stored.meanings, meanings)) lost.push(`${word.word}: tab A's meanings`);
    if (stored.notes !== note) lost.push(`${word.word}: tab B's note`);
    const rest = (record) => ({ ...record, groupId: 0, meanings: 0, notes: 0, updatedAt: 0 });
    if (!isDeepStrictEqual(rest(stored), rest(before))) {
      lost.push(`${word.word}: a field neither tab changed`);
    }
    return lost;
  };
}

// ---- a rename and a pause at one moment

/**
 * Tab A renames a new group while tab B pauses it, both at one moment; `pauseLater` holds tab B's
 * click back by a few milliseconds (or, below zero, tab A's), so that runs see both orders.
 */
async function renameAgainstPause({ tabA, tabB, baseUrl, run, lost }, pauseLater) {
  const name = `丙组 ${run}/${pauseLater}ms`;
  const renamed = `${name} 改名`;
  await freshWordBook(tabA, baseUrl);
  await freshWordBook(tabB, baseUrl);
  await createGroup(tabA, name);
  const switchB = groupSwitch(tabB, name);
  await switchB.waitFor({ timeout: 10_000 });
  assert.equal(await switchB.isChecked(), true, "the new group starts on");
  const { groups } = await storedRecords(tabA);
  const before = [...groups.values()].find((g) => g.name === name);

  await tabA.getByRole("button", { name: `重命名分组 ${name}` }).click();
  const dialog = tabA.getByRole("dialog", { name: "重命名分组" });
  await dialog.getByPlaceholder("例如：阅读高频词").fill(renamed);
  await clickTogether(
    [dialog.getByRole("button", { name: "保存名称" }), switchB],
    pauseLater >= 0 ? [0, pauseLater] : [-pauseLater, 0],
  );
  await closes(dialog, `the rename of ${name}`);
  // Both tabs come to show the group under its new name, paused.
  for (const [tab, label] of [
    [tabA, "A"],
    [tabB, "B"],
  ]) {
    const shown = await tab
      .waitForFunction(
        (newName) => {
          const chips = [...globalThis.document.querySelectorAll(".group-chip__toggle input")];
          const chip = chips.find((input) => input.getAttribute("aria-label") === newName);
          return chip && !chip.checked ? "paused under the new name" : null;
        },
        `启用分组 ${renamed}`,
        { timeout: 10_000 },
      )
      .then(
        (handle) => handle.jsonValue(),
        () =>
          tab.evaluate(() =>
            [...globalThis.document.querySelectorAll(".group-chip__toggle input")]
              .map((input) => `${input.getAttribute("aria-label")} ${input.checked ? "on" : "off"}`)
              .join(", "),
          ),
      );
    if (shown !== "paused under the new name") lost.push(`tab ${label} shows ${shown}`);
  }

  return ({ groups: stored }) => {
    const group = stored.get(before.id);
    if (!group) return [`the group ${name} is gone`];
    const gone = [];
    if (group.name !== renamed) gone.push(`${name}: tab A's rename (stored ${group.name})`);
    if (group.enabled !== false) gone.push(`${name}: tab B's pause`);
    if (group.createdAt !== before.createdAt) gone.push(`${name}: its creation time`);
    return gone;
  };
}

/** [name, run, needs a fresh word of its own] */
const overlaps = [
  ["the same card answered wrong in A, then in B", (s) => sameCardWrong(s, false), true],
  ["the same card answered wrong in both tabs at one moment", (s) => sameCardWrong(s, true), true],
  ["a note saved from a form opened before the other tab's edits", staleEditDialog, true],
  ["a rename and a pause of one group at one moment", (s) => renameAgainstPause(s, 0), false],
  ["the same, the pause 4 ms after the rename", (s) => renameAgainstPause(s, 4), false],
  ["the same, the rename 4 ms after the pause", (s) => renameAgainstPause(s, -4), false],
];

test(`two tabs keep what the other stored, ${runs} run(s) of each overlap, also after a restart`, async ({
  baseUrl,
}) => {
  const dir = await mkdtemp(path.join(tmpdir(), "quillpad-e2e-overlaps-"));
  try {
    let context = await openProfile(dir);
    const errors = [];
    const [tabA, tabB] = await openTwoTabs(context, errors, baseUrl);
    const seeded = await storedRecords(tabA);
    const fresh = [...seeded.words.values()]
      .filter((word) => word.attemptCount === 0 && word.groupId === null)
      .sort((a, b) => a.word.localeCompare(b.word));
    const allIds = [...seeded.words.keys()];
    assert.ok(fresh.length >= overlaps.filter((o) => o[2]).length * runs, "enough fresh words");

    const results = [];
    for (const [name, overlap, needsWord] of overlaps) {
      for (let run = 1; run <= runs; run += 1) {
        const word = needsWord ? fresh.shift() : null;
        const result = { name, run, check: null, lost: [] };
        try {
          const setting = { tabA, tabB, baseUrl, word, allIds, run, lost: result.lost };
          result.check = await overlap(setting);
          result.lost.push(...result.check(await storedRecords(tabA)));
        } catch (error) {
          result.lost.push(String(error?.message ?? error).split("\n")[0]);
          // Start the next run from the word book, whatever this one left open.
          await freshWordBook(tabA, baseUrl);
          await freshWordBook(tabB, baseUrl);
        }
        results.push(result);
      }
    }
    const before = await storedRecords(tabA);
    await context.close();

    context = await openProfile(dir);
    const reopened = await openTab(context, errors, `${baseUrl}#/words`);
    const after = await storedRecords(reopened);
    await context.close();
    for (const result of results) {
      if (result.check) result.lost.push(...result.check(after).map((l) => `after restart: ${l}`));
    }

    for (const [name] of overlaps) {
      const own = results.filter((result) => result.name === name);
      const kept = own.filter((result) => result.lost.length === 0).length;
      console.log(`    ${name}: ${kept} of ${own.length} kept everything`);
    }
    const lost = results.flatMap(({ name, run, lost: what }) =>
      what.map((line) => `${name}, run ${run}: ${line}`),
    );
    assert.deepEqual(lost, [], "lost");
    assert.deepEqual(after.book, before.book, "the book after the restart");
    assert.deepEqual(errors, []);
  } finally {
    await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});
