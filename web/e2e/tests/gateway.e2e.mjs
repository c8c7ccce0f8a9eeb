import assert from "node:assert/strict";
import { probe, storedDatabase, test } from "../harness.mjs";

test("the page runs on the browser store and keeps a word across a reload", async ({
  page,
  baseUrl,
}) => {
  await page.goto(baseUrl);
  await page.waitForSelector("#root *");
  assert.equal(await page.evaluate(() => "__QUILLPAD__" in globalThis), false);

  const chosen = await probe(page, (m) => ({ kind: m.kind, isDesktop: m.isDesktop }));
  assert.deepEqual(chosen, { kind: "web", isDesktop: false });

  await probe(page, async (m) => {
    const now = 1_714_521_600_000;
    const state = {
      weight: 3,
      stabilityDays: 0.25,
      intervalDays: 0,
      easeFactor: 2.5,
      repetitions: 0,
      consecutiveCorrect: 0,
      attemptCount: 0,
      correctCount: 0,
      wrongCount: 0,
      hintCount: 0,
      lastReviewedAt: null,
      lastResult: null,
      nextReviewAt: now,
    };
    await m.gateway.insertWord({
      id: "w_e2e",
      word: "Typewriter",
      normalizedWord: "typewriter",
      meanings: ["打字机"],
      acceptedAnswers: [],
      phonetic: null,
      exampleSentence: null,
      notes: null,
      category: "核心词汇",
      tags: [],
      difficulty: 2,
      ...state,
      lastResult: null,
      createdAt: now,
      updatedAt: now,
      enabled: true,
      studyEnabled: true,
      groupId: null,
      mark: "none",
      dictationEnabled: true,
      dictationState: state,
    });
  });

  await page.reload();
  await page.waitForSelector("#root *");
  // Boot adds the seed words on a first start; the stored word must be among them.
  const words = await probe(page, async (m) => (await m.gateway.listWords()).map((w) => w.word));
  assert.ok(words.includes("Typewriter"), `word list after reload: ${words.join(", ")}`);
  const { stores } = await storedDatabase(page);
  assert.ok((stores.words ?? []).some(([, record]) => record.normalizedWord === "typewriter"));
});
