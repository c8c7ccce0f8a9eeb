// The browser store across a restart of the browser: a learner's session on a profile kept on
// disk (a word pack, a run of goal changes, a new word, two backups), then a normal close and a
// new start on the same profile must find everything the page reported as stored, round after
// round. And a book that an earlier version kept in local storage opens here unchanged.

import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { wordRecord } from "../../../bench/word-records.mjs";
import { openProfile, probe, storedDatabase, test } from "../harness.mjs";

const rounds = 3;
const frame = ".app-shell nav[aria-label='主导航']";

async function pageOf(context) {
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  return { page, errors };
}

/** The notices shown so far that match `pattern`, once at least `count` of them are there. */
async function notices(page, pattern, count = 1) {
  await page.waitForFunction(
    ({ source, least }) =>
      [...globalThis.document.querySelectorAll(".toast__message")].filter((toast) =>
        new RegExp(source).test(toast.textContent ?? ""),
      ).length >= least,
    { source: pattern.source, least: count },
    { timeout: 30_000 },
  );
  return (await page.locator(".toast__message").allInnerTexts()).filter((t) => pattern.test(t));
}

async function setGoal(page, goal) {
  const field = page.getByLabel("每日练习目标");
  await field.fill(String(goal));
  await field.press("Enter");
}

const storedBook = (page) =>
  probe(page, async (m) => ({
    words: (await m.gateway.listWords()).map((w) => w.word),
    goal: (await m.gateway.getSettings()).daily_goal,
    backups: (await m.gateway.listBackups()).map((b) => b.fileName).sort(),
  }));

async function learnerSession(page, baseUrl, newWord) {
  await page.goto(`${baseUrl}#/words`);
  await page.waitForSelector(frame);
  const folded = page.getByRole("button", { name: "导入导出", exact: true });
  const packs = page.getByRole("button", { name: "一键导入词包", exact: true });
  await folded.or(packs).first().waitFor();
  if (!(await packs.isVisible())) await folded.click();
  await packs.click();
  const card = page.getByRole("article", { name: "四级词汇" });
  await card.getByRole("button", { name: "导入本包" }).click();
  await card.getByRole("button", { name: "确认导入" }).click();
  await card.locator(".vocab-pack__result").waitFor({ timeout: 60_000 });
  await page.keyboard.press("Escape");

  await page.goto(`${baseUrl}#/settings`);
  for (let goal = 21; goal <= 28; goal += 1) {
    await setGoal(page, goal);
    await page.waitForTimeout(150);
  }

  await page.goto(`${baseUrl}#/words`);
  await page.getByRole("button", { name: "新增单词" }).first().click();
  const form = page.getByRole("dialog", { name: "新增词条" });
  await form.getByPlaceholder("例如：reflection").fill(newWord);
  await form.getByPlaceholder(/^每行一个释义/).fill("重启后仍在");
  await form.getByRole("button", { name: "加入词库" }).click();
  await notices(page, /^词条已加入词库$/);

  await page.goto(`${baseUrl}#/settings`);
  const backup = page.getByRole("button", { name: "立即备份" });
  await backup.click();
  await notices(page, /^已生成备份：/);
  await backup.click();
  const made = await notices(page, /^已生成备份：/, 2);
  await setGoal(page, 33);
  return made.map((text) => text.slice("已生成备份：".length)).sort();
}

test("everything the page stored is there after the browser is closed and opened again", async ({
  baseUrl,
}) => {
  for (let round = 1; round <= rounds; round += 1) {
    const dir = await mkdtemp(path.join(tmpdir(), "quillpad-e2e-profile-"));
    try {
      let context = await openProfile(dir);
      let { page, errors } = await pageOf(context);
      const newWord = `restartword${round}`;
      const backups = await learnerSession(page, baseUrl, newWord);
      // Every change above has answered; give the page the moment a learner would, then close.
      await page.waitForFunction(async (word) => {
        const m = await import("/__e2e__/probe.js");
        const settings = await m.gateway.getSettings();
        return settings.daily_goal === "33" && (await m.gateway.listWords()).at(-1)?.word === word;
      }, newWord);
      const before = await storedBook(page);
      const records = await storedDatabase(page);
      assert.equal(before.goal, "33");
      assert.deepEqual(before.backups, backups);
      assert.deepEqual(errors, []);
      await page.waitForTimeout(3000);
      await context.close();

      context = await openProfile(dir);
      ({ page, errors } = await pageOf(context));
      await page.goto(`${baseUrl}#/settings`);
      await page.waitForSelector(frame);
      const after = await storedBook(page);
      assert.equal(after.goal, "33", `round ${round}: the daily goal`);
      assert.ok(after.words.includes(newWord), `round ${round}: the new word`);
      assert.deepEqual(after, before, `round ${round}: the stored book`);
      assert.deepEqual(await storedDatabase(page), records, `round ${round}: the stored records`);
      for (const name of backups) {
        await page.locator(`.backup-list li strong:text-is('${name}')`).waitFor();
      }
      assert.deepEqual(errors, []);
      await context.close();
    } finally {
      await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
  }
});

test("a book an earlier version kept in local storage opens, moved into IndexedDB", async ({
  page,
  baseUrl,
}) => {
  const now = 1_714_521_600_000;
  const word = {
    ...wordRecord(
      {
        word: "Carried",
        meanings: ["带过来的"],
        notes: "旧版",
        category: "核心词汇",
        difficulty: 2,
      },
      now,
    ),
    id: "w_carried",
    mark: "starred",
  };
  const book = { words: [word], groups: [], logs: [], settings: { seed_imported: "true" } };
  const oldTexts = {
    "quillpad.webdb.v1": JSON.stringify(book),
    "quillpad.webbackups.v1": JSON.stringify({
      "quillpad-backup-2024-05-01.sqlite3": { createdAt: now, data: JSON.stringify(book) },
    }),
  };
  // The old entries go into the site's local storage from a plain file of the same site, before
  // the page itself has ever run there.
  await page.goto(`${baseUrl}seed_words.json`);
  await page.evaluate((texts) => {
    for (const [key, text] of Object.entries(texts)) globalThis.localStorage.setItem(key, text);
  }, oldTexts);

  await page.goto(`${baseUrl}#/settings`);
  await page.waitForSelector(frame);
  await page.waitForSelector(
    ".backup-list li strong:text-is('quillpad-backup-2024-05-01.sqlite3')",
  );
  const shown = await probe(page, async (m) => ({
    words: await m.gateway.listWords(),
    backups: (await m.gateway.listBackups()).map((b) => b.fileName),
  }));
  assert.deepEqual(shown, { words: [word], backups: ["quillpad-backup-2024-05-01.sqlite3"] });
  const { version, stores } = await storedDatabase(page);
  assert.equal(version, 2);
  assert.deepEqual(stores.words, [["w_carried", word]]);
  assert.deepEqual(stores.backupTexts, [
    ["quillpad-backup-2024-05-01.sqlite3", JSON.stringify(book)],
  ]);
  assert.deepEqual(
    await page.evaluate(() => [
      globalThis.localStorage.getItem("quillpad.webdb.v1"),
      globalThis.localStorage.getItem("quillpad.webbackups.v1"),
    ]),
    [null, null],
  );
});
