// What the end-to-end tests with several tabs of one browser share: opening a tab, clicking in
// several tabs at one moment, and reading the study card a tab shows.

import { wordBehind } from "./main-road-figures.mjs";

export const frame = ".app-shell nav[aria-label='主导航']";

/** A tab of the context, with the page errors it raises collected. */
export async function openTab(context, errors, url) {
  const page = await context.newPage();
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector(frame);
  return page;
}

/**
 * Two tabs on the word book of the context's profile: tab A boots first (on a fresh profile it
 * stores the seed words), then tab B opens on the same book.
 */
export async function openTwoTabs(context, errors, baseUrl) {
  const tabs = [];
  for (let i = 0; i < 2; i += 1) {
    const tab = await openTab(context, errors, `${baseUrl}#/words`);
    await tab.waitForSelector(".word-table tbody tr");
    tabs.push(tab);
  }
  return tabs;
}

/**
 * Clicks the elements at one moment: each page starts a timer for the same instant of the clock
 * both share, so that the changes begin within a millisecond of each other; `later[i]`
 * milliseconds after that instant for the element `i`, when given.
 */
export async function clickTogether(elements, later = []) {
  const at = Date.now() + 500;
  await Promise.all(
    elements.map((element, i) =>
      element.evaluate(
        (node, moment) =>
          new Promise((resolve) => {
            globalThis.setTimeout(() => {
              node.click();
              resolve();
            }, moment - Date.now());
          }),
        at + (later[i] ?? 0),
      ),
    ),
  );
}

/** Waits until the tab's card `number` waits for its answer. */
export async function answeringCard(page, number) {
  await page.waitForFunction((expected) => {
    const input = globalThis.document.querySelector("#study-answer");
    return (
      input instanceof globalThis.HTMLInputElement &&
      !input.disabled &&
      input.value === "" &&
      globalThis.document.querySelector(".study-progress-text")?.textContent === `第 ${expected} 题`
    );
  }, number);
}

/** The stored word behind the card the tab shows. */
export async function cardWord(page, words) {
  const card = await page.evaluate(() => {
    const text = (selector) => globalThis.document.querySelector(selector)?.textContent ?? null;
    const extra = text(".meaning-block .meaning-extra");
    return {
      meanings: [text(".meaning-block h2"), ...(extra ? extra.split(" · ") : [])],
      serial: text(".study-card__serial"),
    };
  });
  return wordBehind(card, words);
}

/** Waits until the tab's feedback shows `stamp`. */
export async function stamped(page, stamp) {
  await page.waitForFunction(
    (expected) =>
      globalThis.document.querySelector(".feedback__stamp")?.textContent?.trim() === expected,
    stamp,
  );
}
