// The word-pack dialog in the desktop window: opening it from the word book page and importing
// one pack from its card, as the learner does it. Shared by the end-to-end test and the benchmark.
import { byXpath, click } from "./program.mjs";

export { byXpath };

const buttonNamed = (text) => `//button[normalize-space(.)=${JSON.stringify(text)}]`;
export const packCard = (name) => `//article[@aria-label=${JSON.stringify(name)}]`;

/**
 * Opens the word-pack dialog from the word book page: its "一键导入词包" button, behind the
 * "导入导出" panel where the page folds it away, and waits for the pack cards.
 */
export async function openPackDialog(session) {
  await session.run(`location.hash = "#/words"`);
  const state = await session.waitFor(`
    const named = (text) => [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === text);
    return named("一键导入词包") ? "shown" : named("导入导出") ? "folded" : null;`);
  if (state === "folded") await click(session, await byXpath(session, buttonNamed("导入导出")));
  await click(session, await byXpath(session, buttonNamed("一键导入词包")));
  await byXpath(session, packCard("高考词汇"), 15000);
}

/**
 * Starts an import of the pack `name` in the grouping `modeTitle` ("只建一个分组" or
 * "按首字母分组"): the card's main button, the grouping, and "确认导入" (clicked last, by the
 * caller's `confirm` when it wants to time the click). Answers the confirm button's element id.
 */
export async function choosePackImport(session, name, modeTitle) {
  const card = packCard(name);
  await click(
    session,
    await byXpath(session, `${card}//button[normalize-space(.)="导入本包" or normalize-space(.)="再次检查"]`),
  );
  await click(
    session,
    await byXpath(session, `${card}//label[.//*[normalize-space(.)=${JSON.stringify(modeTitle)}]]`),
  );
  return byXpath(session, `${card}//button[normalize-space(.)="确认导入"]`);
}

/** The result line of the pack's card once it shows, or the inline error. */
export function waitForPackResult(session, name, timeoutMs = 60000) {
  return session.waitFor(
    `const card = document.evaluate(${JSON.stringify(packCard(name))}, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     const result = card?.querySelector(".vocab-pack__result");
     const error = card?.querySelector(".inline-error");
     return result ? result.textContent : error ? "error: " + error.textContent : null;`,
    timeoutMs,
  );
}

/** Imports the pack `name` from its card and answers the card's result line. */
export async function importPack(session, name, modeTitle) {
  await click(session, await choosePackImport(session, name, modeTitle));
  return waitForPackResult(session, name);
}
