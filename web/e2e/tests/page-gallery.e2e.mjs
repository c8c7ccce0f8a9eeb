// The screenshot gallery in the browser: every page and dialog at the desktop window's two sizes,
// written to e2e/out/ as gallery-<stop>-<width>x<height>.png, each checked for a layout that fits
// the viewport. With reduced motion requested the same tour runs again and no animation or
// transition moves on any stop.

import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "../harness.mjs";
import {
  galleryImport,
  gallerySizes,
  galleryStops,
  layoutCheck,
  pageHelpers,
  soundLayout,
} from "../page-gallery.mjs";

const outDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "out");

/** Runs one stop's body in the page. */
const visit = (page, body) =>
  page.evaluate(
    `(async (args) => { ${pageHelpers}\n${body} })(${JSON.stringify([galleryImport])})`,
  );

/** Waits until no finite animation or transition is running (endless ones go on). */
const settled = (page) =>
  page.waitForFunction(() =>
    globalThis.document
      .getAnimations()
      .every(
        (a) => a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity,
      ),
  );

test("the gallery: every page and dialog at 1240 x 860 and 960 x 640", async ({
  page,
  baseUrl,
}) => {
  await mkdir(outDir, { recursive: true });
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(`${baseUrl}#/`);
  await page.waitForSelector(".dashboard");
  for (const [name, body] of galleryStops) {
    await visit(page, body);
    for (const [width, height] of gallerySizes) {
      await page.setViewportSize({ width, height });
      await settled(page);
      await page.screenshot({ path: path.join(outDir, `gallery-${name}-${width}x${height}.png`) });
      assert.deepEqual(
        await page.evaluate(`(() => { ${layoutCheck} })()`),
        soundLayout,
        `${name} at ${width} x ${height}`,
      );
    }
    await page.setViewportSize({ width: gallerySizes[0][0], height: gallerySizes[0][1] });
  }
});

// Every element's animation and transition durations, and the animations still moving.
const motionScript = `(() => {
  const seconds = (value) => Math.max(...value.split(",").map((v) => parseFloat(v) * (v.trim().endsWith("ms") ? 0.001 : 1)));
  let longestAnimation = 0;
  let longestTransition = 0;
  for (const el of [document.documentElement, ...document.querySelectorAll("*")]) {
    for (const pseudo of [null, "::before", "::after"]) {
      const style = getComputedStyle(el, pseudo);
      if (style.animationName !== "none") longestAnimation = Math.max(longestAnimation, seconds(style.animationDuration));
      longestTransition = Math.max(longestTransition, seconds(style.transitionDuration));
    }
  }
  const root = document.querySelector(".page-enter, .ai-panel");
  return {
    moving: document.getAnimations().filter((a) => a.playState === "running").map((a) => a.animationName ?? a.transitionProperty),
    rootAnimation: root ? seconds(getComputedStyle(root).animationDuration) <= 0.00001 : false,
    longestAnimation: longestAnimation <= 0.00001,
    longestTransition: longestTransition <= 0.00001,
  };
})()`;

test("with reduced motion requested, no animation or transition moves on any page", async ({
  page,
  baseUrl,
}) => {
  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.setViewportSize({ width: 1240, height: 860 });
  await page.goto(`${baseUrl}#/`);
  await page.waitForSelector(".dashboard");
  for (const [name, body] of galleryStops) {
    await visit(page, body);
    // Hovering and focus changes would start transitions: move the pointer across the stop.
    await page.mouse.move(300, 300);
    await page.mouse.move(600, 400, { steps: 4 });
    assert.deepEqual(
      await page.evaluate(motionScript),
      { moving: [], rootAnimation: true, longestAnimation: true, longestTransition: true },
      name,
    );
  }
});
