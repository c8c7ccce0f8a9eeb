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

/**
 * Waits until the page has received the whole answer of `count` requests whose address ends in
 * `suffix`, and a moment more for the page to take the last one in.
 */
async function answered(page, suffix, count) {
  await page.waitForFunction(
    ([end, n]) =>
      performance.getEntriesByType("resource").filter((entry) => entry.name.endsWith(end)).length >=
      n,
    [suffix, count],
  );
  await page.waitForTimeout(300);
}

test("a connection test or model list that answers after the set-up changed is not shown", async ({
  page,
  baseUrl,
}) => {
  const refusal = "The model `missing-model` does not exist";
  const service = await startFakeChatService(
    (body) =>
      body.model === "missing-model"
        ? { status: 404, error: refusal }
        : { content: body.model === "slow-model" ? "LATE" : "收到" },
    {
      hold: (body) => body.model === "slow-model",
      holdList: (base) => base === "/v1",
      models: (base) => (base === "/v1" ? ["v1-model-a", "v1-model-b"] : ["v2-model"]),
    },
  );
  try {
    await page.goto(`${baseUrl}#/`);
    await page.waitForSelector(".sidebar nav");
    await page.evaluate(() => performance.setResourceTimingBufferSize(10_000));
    await page.getByRole("button", { name: "AI 助手" }).click();
    const panel = page.getByRole("dialog", { name: "AI 助手" });
    await panel.getByRole("button", { name: "自定义" }).click();
    await panel.getByLabel("接口地址").fill(service.url);
    await panel.getByLabel("模型名称").fill("slow-model");
    await panel
      .getByRole("checkbox", { name: "我已了解，以上数据会发送给我配置的模型服务商" })
      .check();
    const status = panel.locator(".ai-conn");
    const testButton = () => panel.getByRole("button", { name: "测试连接" });
    const fetchButton = () => panel.getByRole("button", { name: "获取模型" });

    // The service holds the first test and the first model list.
    await testButton().click();
    await service.held(1);
    assert.equal(await status.innerText(), "正在连接模型…");
    await fetchButton().click();
    await service.held(2);
    await panel.locator(".ai-models__hint", { hasText: "正在从上游获取模型…" }).waitFor();

    // Another model is tested meanwhile, and refused.
    await panel.getByLabel("模型名称").fill("missing-model");
    assert.equal(await status.count(), 0, "an edit sets the connection back to idle");
    await testButton().click();
    await panel.locator(".ai-conn--error").waitFor();
    const refused = `模型接口返回 404：${refusal}`;
    assert.equal(await status.innerText(), refused);

    // The first test's late success is not the result of the model now set.
    service.release((request) => request.kind === "chat");
    await answered(page, "/v1/chat/completions", 2);
    assert.equal(await status.innerText(), refused);

    // The first address's list arrives after the address changed.
    await panel.getByLabel("接口地址").fill(service.url.replace(/\/v1$/, "/v2"));
    assert.equal(await panel.locator(".ai-models__hint").count(), 0);
    service.release((request) => request.kind === "models");
    await answered(page, "/v1/models", 1);
    assert.equal(await panel.locator(".ai-models, .ai-models__hint, .ai-models__error").count(), 0);
    await mkdir(outDir, { recursive: true });
    await page.screenshot({ path: path.join(outDir, "assistant-late-answers-1240x860.png") });

    // Answers that come at once are shown: the new address's list, and a test of its model.
    await fetchButton().click();
    const chip = panel.getByRole("button", { name: "使用模型 v2-model" });
    await chip.waitFor();
    assert.deepEqual(await panel.locator(".ai-model-chip").allInnerTexts(), ["v2-model"]);
    assert.equal(
      await panel.locator(".ai-models .ai-models__hint").innerText(),
      "已获取 1 个模型，点击即可填入",
    );
    await chip.click();
    await testButton().click();
    await panel.locator(".ai-conn--ok").waitFor();
    assert.match(await status.innerText(), /^连接成功 · \d+ ms · 模型回复「收到」$/);
    assert.deepEqual(service.listRequests, ["/v1", "/v2"]);
  } finally {
    await service.close();
  }
});
