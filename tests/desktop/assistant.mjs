// The assistant in the desktop window, against a fake chat service on the loopback address that
// the page reaches only through the back end's streaming command: from a fresh data folder the
// learner sets the service up with a key, asks to star one word and delete another, confirms the
// deletion, and quillpad-cmd reads both changes from the data folder after the window has closed.
// Without a keyring the key stays in memory: it reaches the service and never local storage.
//
//   xvfb-run -a node tests/desktop/assistant.mjs path/to/quillpad path/to/quillpad-cmd [out-dir]
//
// Exits non-zero when a check fails.
import assert from "node:assert/strict";
import path from "node:path";
import {
  checkRoadRequests,
  starAndDeleteReplies,
  startFakeChatService,
} from "../../web/e2e/fake-chat-service.mjs";
import {
  button,
  click,
  element,
  invoke,
  keys,
  programPaths,
  runCommands,
  runOnFreshFolders,
  screenshotsTo,
  type,
  waitForFrame,
  withProgram,
} from "./program.mjs";

const { binary, cmdBinary, outDir } = programPaths("assistant.mjs");

const apiKey = "sk-desktop-e2e";
const shot = screenshotsTo(outDir);

/** Clears a field and types `text` into it, key by key. */
async function fill(s, css, text) {
  const id = await element(s, css);
  await s.call("POST", `/element/${id}/clear`, {});
  await type(s, id, text);
  await s.waitFor(
    `return document.querySelector(${JSON.stringify(css)}).value === ${JSON.stringify(text)};`,
  );
}

async function road(s, service, starred, deleted) {
  await click(s, await button(s, "AI 助手"));
  await s.waitFor(
    `return document.querySelector(".ai-panel .ai-setup") !== null;`,
  );
  await click(s, await button(s, "自定义"));
  await fill(s, ".ai-setup .ai-field input[type=text]", service.url);
  await fill(s, ".ai-setup input[type=password]", apiKey);
  await fill(s, "#ai-model-field", "fake-model");
  // No keyring under test: the set-up view says the key stays in memory for this run.
  const help = await s.waitFor(`
    const help = [...document.querySelectorAll(".ai-setup .ai-field small")]
      .map((n) => n.textContent).find((t) => t.includes("密钥环"));
    return help ?? null;`);
  assert.match(help, /^系统密钥环（Secret Service）当前不可用/);
  await click(s, await element(s, ".ai-disclosure input[type=checkbox]"));
  await click(s, await button(s, "保存并开始"));

  const composer = await element(s, ".ai-composer textarea");
  await type(s, composer, `把 ${starred.word} 加星标，再删除 ${deleted.word}`);
  await type(s, composer, keys.enter);

  const impact = await s.waitFor(
    `return document.querySelector(".ai-guard p")?.textContent ?? null;`,
    30000,
  );
  assert.equal(
    impact,
    `将永久删除 1 个单词：${deleted.word}（含复习记录，不可撤销）`,
  );
  assert.ok(
    (await invoke(s, "list_words")).some((w) => w.id === deleted.id),
    "nothing deleted yet",
  );
  await shot(s, "desktop-assistant-guard-1240x860.png");
  await click(s, await button(s, "确认执行"));

  await s.waitFor(
    `return [...document.querySelectorAll(".ai-msg--assistant strong")]
    .some((n) => n.textContent === ${JSON.stringify(starred.word)});`,
    30000,
  );
  assert.equal(
    await s.run(`return document.querySelectorAll(".ai-action--ok").length`),
    2,
  );
  await shot(s, "desktop-assistant-done-1240x860.png");

  const stored = await s.run(
    `return localStorage.getItem("quillpad.ai.config.v1")`,
  );
  assert.equal(JSON.parse(stored).baseUrl, service.url);
  assert.ok(!stored.includes(apiKey), "the key never reaches local storage");
}

await runOnFreshFolders("quillpad-assistant-", async (folders) => {
  let service;
  try {
    let starred;
    let deleted;
    await withProgram(binary, folders.env, async (s) => {
      await waitForFrame(s);
      [starred, deleted] = await invoke(s, "list_words");
      service = await startFakeChatService(starAndDeleteReplies(starred, deleted));
      await road(s, service, starred, deleted);
      console.log("ok - the assistant stars a word and, once confirmed, deletes another");
    });
    checkRoadRequests(assert, service.requests, starred, deleted);
    assert.ok(service.requests.every((r) => r.authorization === `Bearer ${apiKey}`));
    const [words] = runCommands(cmdBinary, folders.appDir, [["list_words", {}]]);
    assert.equal(words.find((w) => w.id === starred.id)?.mark, "starred");
    assert.equal(
      words.some((w) => w.id === deleted.id),
      false,
    );
    console.log("ok - after exit, quillpad-cmd reads the starred word and not the deleted one");
  } finally {
    await service?.close();
  }
});
