// The assistant in the browser, against a fake chat service on the loopback address: the learner
// sets the service up, asks to star one word and delete another, confirms the deletion, and the
// browser store holds both changes.

import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  checkRoadRequests,
  starAndDeleteReplies,
  startFakeChatService,
} from "../fake-chat-service.mjs";
import { probe, test } from "../harness.mjs";

const outDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "out");

test("the assistant stars a word and, once confirmed, deletes another", async ({
  page,
  baseUrl,
}) => {
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(`${baseUrl}#/`);
  await page.waitForSelector(".sidebar nav");
  const words = await probe(page, (m) => m.gateway.listWords());
  assert.ok(words.length >= 2, "the seed words are there");
  const [starred, deleted] = [words[0], words[1]];
  assert.equal(starred.mark, "none");

  const service = await startFakeChatService(starAndDeleteReplies(starred, deleted));
  try {
    await page.getByRole("button", { name: "AI 助手" }).click();
    const panel = page.getByRole("dialog", { name: "AI 助手" });
    await panel.getByRole("button", { name: "自定义" }).click();
    await panel.getByLabel("接口地址").fill(service.url);
    await panel.getByLabel("模型名称").fill("fake-model");
    assert.equal(await panel.getByRole("button", { name: "保存并开始" }).isDisabled(), true);
    await panel
      .getByRole("checkbox", { name: "我已了解，以上数据会发送给我配置的模型服务商" })
      .check();
    await panel.getByRole("button", { name: "保存并开始" }).click();

    const composer = panel.getByRole("textbox", { name: "给 AI 助手发消息" });
    await composer.fill(`把 ${starred.word} 加星标，再删除 ${deleted.word}`);
    await composer.press("Enter");

    const guard = panel.getByRole("alertdialog", { name: "确认执行敏感操作" });
    await guard.waitFor();
    assert.equal(
      await guard.locator("p").innerText(),
      `将永久删除 1 个单词：${deleted.word}（含复习记录，不可撤销）`,
    );
    // Nothing is deleted while the question stands; the mark is already set.
    const before = await probe(page, (m) => m.gateway.listWords());
    assert.ok(before.some((w) => w.id === deleted.id));
    await mkdir(outDir, { recursive: true });
    await page.screenshot({ path: path.join(outDir, "assistant-guard-1240x860.png") });
    await guard.getByRole("button", { name: "确认执行" }).click();

    await panel.locator(".ai-msg--assistant strong", { hasText: starred.word }).waitFor();
    assert.equal(await panel.locator(".ai-action--ok").count(), 2);
    await page.screenshot({ path: path.join(outDir, "assistant-done-1240x860.png") });

    const after = await probe(page, (m) => m.gateway.listWords());
    assert.equal(after.find((w) => w.id === starred.id)?.mark, "starred");
    assert.equal(
      after.some((w) => w.id === deleted.id),
      false,
    );
    assert.equal(after.length, words.length - 1);
    checkRoadRequests(assert, service.requests, starred, deleted);
    assert.equal(service.requests[0].authorization, null);
    // The browser mode keeps its configuration, without a key here, in local storage.
    const stored = await page.evaluate(() => localStorage.getItem("quillpad.ai.config.v1"));
    assert.equal(JSON.parse(stored).baseUrl, service.url);
  } finally {
    await service.close();
  }
});
