// A backup restored from the settings page in the desktop window: from a fresh data folder the
// learner makes a backup on the settings page, a word is changed, the backup is restored from
// its row, the page reloads itself, and the word reads as it was: through the bridge while the
// window is open, and by quillpad-cmd from the data folder after it has closed, where the
// restore's safety copy lies beside the backup.
//
//   xvfb-run -a node tests/desktop/settings-restore.mjs path/to/quillpad path/to/quillpad-cmd [out-dir]
//
// It needs the native restore_backup command. Exits non-zero when a check fails.
import assert from "node:assert/strict";
import path from "node:path";
import {
  button,
  byXpath,
  click,
  invoke,
  programPaths,
  runCommands,
  runOnFreshFolders,
  screenshotsTo,
  waitForFrame,
  withProgram,
} from "./program.mjs";

const { binary, cmdBinary, outDir } = programPaths("settings-restore.mjs");

/** The text of the first notice that starts with `lead`, once there is one. */
const waitForToast = (s, lead) =>
  s.waitFor(`
    const toast = [...document.querySelectorAll(".toast__message")]
      .find((item) => item.textContent.startsWith(${JSON.stringify(lead)}));
    return toast ? toast.textContent : null;`);

const backupNames = (s) =>
  s.run(
    `return [...document.querySelectorAll(".backup-list li strong")].map((n) => n.textContent);`,
  );

const shot = screenshotsTo(outDir);

async function road(s) {
  await waitForFrame(s);
  await s.run(`location.hash = "#/settings"`);
  await s.waitFor(
    `return document.querySelector(".settings-page .panel__count")?.textContent === "78 词条";`,
  );
  assert.equal(
    await s.run(`return document.querySelector(".env-badge").textContent`),
    "WEBKITGTK · SQLITE",
  );
  // Boot may already have made the day's automatic copy; only manual copies matter here.
  const before = await backupNames(s);

  await click(s, await button(s, "立即备份"));
  const made = (await waitForToast(s, "已生成备份：")).slice(
    "已生成备份：".length,
  );
  assert.match(made, /^quillpad-backup-\d{4}-\d{2}-\d{2}-\d+\.sqlite3$/);
  await s.waitFor(`return [...document.querySelectorAll(".backup-list li strong")]
    .some((n) => n.textContent === ${JSON.stringify(made)});`);
  assert.deepEqual(
    (await backupNames(s)).filter((n) => !before.includes(n)),
    [made],
  );

  const [original] = await invoke(s, "list_words");
  await invoke(s, "update_word", {
    word: {
      ...original,
      meanings: ["改过的释义"],
      updatedAt: original.updatedAt + 1,
    },
  });
  const changed = (await invoke(s, "list_words")).find(
    (w) => w.id === original.id,
  );
  assert.deepEqual(changed.meanings, ["改过的释义"]);
  await shot(s, "desktop-settings-1240x860.png");

  await s.run("window.beforeRestoreReload = true;");
  await click(s, await byXpath(s, `//li[.//strong[text()=${JSON.stringify(made)}]]//button`));
  await click(s, await button(s, "确认恢复"));
  const safety = (await waitForToast(s, "已恢复备份，安全快照：")).slice(
    "已恢复备份，安全快照：".length,
  );
  assert.match(
    safety,
    /^quillpad-backup-\d{4}-\d{2}-\d{2}-\d+-pre-restore\.sqlite3$/,
  );
  await s.waitFor(
    `return window.beforeRestoreReload === undefined && document.readyState === "complete";`,
    10000,
    {
      acrossUnload: true,
    },
  );
  await waitForFrame(s);
  await s.waitFor(`return [...document.querySelectorAll(".backup-list li strong")]
    .some((n) => n.textContent === ${JSON.stringify(safety)});`);

  const after = (await invoke(s, "list_words")).find(
    (w) => w.id === original.id,
  );
  assert.deepEqual(after, original, "the word reads as it was at the backup");
  return { original, made, safety };
}

await runOnFreshFolders("quillpad-settings-restore-", async (folders) => {
  const seen = await withProgram(binary, folders.env, async (s) => {
    const seen = await road(s);
    console.log("ok - a backup made and restored on the settings page brings the word back");
    return seen;
  });
  const [words, backups] = runCommands(cmdBinary, folders.appDir, [
    ["list_words", {}],
    ["list_backups", {}],
  ]);
  assert.deepEqual(
    words.find((w) => w.id === seen.original.id),
    seen.original,
  );
  const names = backups.map((b) => b.fileName);
  assert.ok(
    names.includes(seen.made) && names.includes(seen.safety),
    names.join(", "),
  );
  console.log(
    "ok - after exit, quillpad-cmd reads the restored word and both copies",
  );
});
