// The assistant in the desktop window, against a fake chat service on the loopback address that
// the page reaches only through the back end's streaming command. From a fresh data folder the
// learner sets the service up with a key, asks to star one word and delete another, confirms the
// deletion, and quillpad-cmd reads both changes from the data folder after the window has closed.
// Without a keyring the key stays in memory: it reaches the service and never local storage.
// And on another fresh folder the learner asks for an example sentence for the card on the study
// page, closes the panel and answers that card wrong while the model is still thinking: the edit
// that comes after adds the sentence and keeps the answer.
//
//   xvfb-run -a node tests/desktop/assistant.mjs path/to/quillpad path/to/quillpad-cmd [out-dir]
//
// Exits non-zero when a check fails.
import assert from "node:assert/strict";
import path from "node:path";
import {
  assertRecord,
  gradedWrong,
  stateReals,
  typoFor,
  wordBehind,
} from "../../web/e2e/main-road-figures.mjs";
import {
  checkRoadRequests,
  starAndDeleteReplies,
  startFakeChatService,
} from "../../web/e2e/fake-chat-service.mjs";
import {
  button,
  click,
  element,
  freshFolders,
  invoke,
  keys,
  programPaths,
  readCard,
  runCommands,
  screenshotsTo,
  storedOnDisk,
  storedThroughBridge,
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

/** Opens the panel and sets the fake service up with the key; the panel then shows the chat. */
async function setUpService(s, service) {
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
}

async function road(s, service, starred, deleted) {
  await setUpService(s, service);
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

async function starAndDelete(folders) {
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
}

const exampleSentence = "The wrong answer stays while the sentence arrives.";

/** Waits until card `number` of the study page waits for its answer. */
const waitForAnsweringCard = (s, number) =>
  s.waitFor(`
    const input = document.querySelector("#study-answer");
    return input instanceof HTMLInputElement && !input.disabled && input.value === "" &&
      document.querySelector(".study-progress-text")?.textContent === "第 ${number} 题";`);

/**
 * The replies for an example sentence: the first request (held by the test) edits the word the
 * learner named, by id, with `update_word`; once the tool's result is back, a closing sentence.
 */
function exampleReplies(target) {
  return (body) => {
    const last = body.messages[body.messages.length - 1];
    if (last.role === "user") {
      return {
        content: "好的。",
        toolCalls: [{ name: "update_word", arguments: { id: target().id, exampleSentence } }],
      };
    }
    return { content: `已为 **${target().word}** 加上例句。` };
  };
}

/** Polls `read` until it answers something other than null or undefined. */
async function eventually(read, what, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (value !== null && value !== undefined) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function exampleAfterAnswer(folders) {
  let target = null;
  const service = await startFakeChatService(
    exampleReplies(() => target),
    { hold: (_body, index) => index === 0 },
  );
  try {
    let answered;
    let answeredLog;
    let seen;
    await withProgram(binary, folders.env, async (s) => {
      await waitForFrame(s);
      const fresh = await storedThroughBridge(s);
      await s.run(`location.hash = "#/study"`);
      await click(s, await button(s, "进入无尽模式"));
      await waitForAnsweringCard(s, 1);
      target = wordBehind(await readCard(s), fresh.words);
      assert.deepEqual([target.attemptCount, target.weight], [0, 3], "the card starts fresh");

      // The learner asks for a sentence; the model takes its time.
      await setUpService(s, service);
      const composer = await element(s, ".ai-composer textarea");
      await type(s, composer, `给 ${target.word} 加一个例句`);
      await type(s, composer, keys.enter);
      await service.held();
      await click(s, await element(s, "button[aria-label='关闭 AI 助手']"));
      await s.waitFor(`return document.querySelector(".ai-panel") === null;`);

      // Meanwhile the card is answered wrong, and the answer is stored.
      const typo = typoFor(target);
      const input = await element(s, "#study-answer");
      await type(s, input, typo);
      await type(s, input, keys.enter);
      await s.waitFor(
        `return document.querySelector(".feedback__stamp")?.textContent?.trim() === "INCORRECT";`,
      );
      const afterAnswer = await storedThroughBridge(s);
      answered = afterAnswer.words.find((w) => w.id === target.id);
      answeredLog = afterAnswer.logs.find((log) => log.wordId === target.id);
      assert.ok(answeredLog, "the wrong answer's log");
      assertRecord(
        answered,
        gradedWrong(target, answeredLog.reviewedAt),
        stateReals,
        "the word after the wrong answer",
      );

      // The model's edit arrives over the stored answer.
      service.release();
      await eventually(
        () => (service.requests.length >= 2 ? true : null),
        "the request after the tool call",
      );
      await click(s, await button(s, "AI 助手"));
      await s.waitFor(
        `return [...document.querySelectorAll(".ai-msg--assistant strong")]
          .some((n) => n.textContent === ${JSON.stringify(target.word)});`,
        30000,
      );
      assert.equal(await s.run(`return document.querySelectorAll(".ai-action--ok").length`), 1);
      const results = service.requests[1].body.messages
        .filter((m) => m.role === "tool")
        .map((m) => JSON.parse(m.content).ok);
      assert.deepEqual(results, [true], "the update_word result");
      const asked = service.requests[0].body.messages.at(-1);
      assert.equal(asked.content, `给 ${target.word} 加一个例句`);

      seen = await storedThroughBridge(s);
      const edited = seen.words.find((w) => w.id === target.id);
      assertRecord(
        edited,
        { ...answered, exampleSentence, updatedAt: edited.updatedAt },
        stateReals,
        "the word after the edit, through the bridge",
      );
      const others = (words) => words.filter((w) => w.id !== target.id);
      assert.deepEqual(others(seen.words), others(fresh.words), "the other words");
      assert.deepEqual(seen.logs, [answeredLog], "the review logs");
      console.log(
        "ok - an example sentence the assistant adds after the card was answered wrong keeps the answer",
      );
    });

    // The program has exited: the data folder holds the answer and the sentence.
    const disk = storedOnDisk(cmdBinary, folders.appDir);
    assert.deepEqual({ words: disk.words, logs: disk.logs }, { words: seen.words, logs: seen.logs });
    console.log("ok - after exit, quillpad-cmd reads the sentence and the wrong answer");
  } finally {
    await service.close();
  }
}

const cases = [
  ["star and delete", starAndDelete],
  ["an example sentence after an answer", exampleAfterAnswer],
];
let failed = 0;
for (const [name, run] of cases) {
  const folders = freshFolders("quillpad-assistant-");
  try {
    await run(folders);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${name}\n  ${String(error.stack ?? error).split("\n").join("\n  ")}`);
  } finally {
    folders.remove();
  }
}
process.exit(failed === 0 ? 0 : 1);
