// The assistant's word edits in the desktop window, where the program writes the whole record it
// is sent: what crosses the bridge must be the word as stored, with only the named fields changed.

import { gateway } from "../shared/gateway";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../shared/testing/fakeBridge";
import { buildNewWord } from "../shared/records";
import { answerStep } from "../practice/session-store";
import { wordBookStore } from "../wordbook/wordbook-store";
import { executeTool } from "./executor";

vi.mock("../shared/gateway", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../shared/gateway")>();
  return { ...actual, gateway: new actual.DesktopGateway() };
});

const initialBook = wordBookStore.getState();
let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
  wordBookStore.setState(initialBook, true);
});

afterEach(() => removeFakeBridge());

it("update_word after an answer the word book's copy has not seen sends the answered state", async () => {
  await gateway.insertWord(buildNewWord({ word: "apple", meanings: ["苹果"] }, 100, "w_1"));
  await wordBookStore.getState().load();
  // The learner answers the word wrong on the study page while the assistant's turn runs.
  const [card] = await gateway.listWords();
  await gateway.recordReview(card!, answerStep(card!, "aple", false, "practice", 200).step);
  bridge.calls.length = 0;

  const result = await executeTool({
    id: "c1",
    name: "update_word",
    arguments: JSON.stringify({ word: "apple", exampleSentence: "An apple a day." }),
  });
  expect(result.ok).toBe(true);
  const [stored] = await gateway.listWords();
  expect(stored).toMatchObject({
    exampleSentence: "An apple a day.",
    meanings: ["苹果"],
    attemptCount: 1,
    wrongCount: 1,
    lastResult: "wrong",
  });
  expect(bridge.callsOf("update_word")).toEqual([{ word: stored }]);
});
