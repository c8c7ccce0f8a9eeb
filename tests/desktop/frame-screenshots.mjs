// Screenshots of the desktop window at its default size (1240 x 860) and at its smallest
// (960 x 640): the Today page in the frame and a study card, from a fresh data folder. At each size
// the frame must fit the window without sideways scrolling, the sidebar must stay in view, and the
// page's type must draw Chinese with real glyphs rather than the missing-glyph box.
//
//   xvfb-run -a node tests/desktop/frame-screenshots.mjs path/to/quillpad out-dir
//
// Exits non-zero when a check fails.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import {
  button,
  click,
  resizeWindow,
  runOnFreshFolders,
  screenshot,
  waitForFrame,
  withProgram,
} from "./program.mjs";

const binary = path.resolve(process.argv[2] ?? "");
const outDir = process.argv[3] ? path.resolve(process.argv[3]) : null;
if (!existsSync(binary) || !outDir) {
  console.error("usage: node frame-screenshots.mjs path/to/quillpad out-dir");
  process.exit(2);
}

const sizes = [
  [1240, 860],
  [960, 640],
];

// Draws a Chinese text and a private-use character (which no font has, so it is drawn as the
// missing-glyph box) in each of the page's type stacks: a stack that draws both alike has no
// Chinese glyphs.
const chineseGlyphsScript = `
  const style = getComputedStyle(document.documentElement);
  const draw = (family, text) => {
    const canvas = document.createElement("canvas");
    canvas.width = 160; canvas.height = 48;
    const context = canvas.getContext("2d");
    context.font = "32px " + family;
    context.fillText(text, 4, 38);
    return Array.from(context.getImageData(0, 0, 160, 48).data).join(",");
  };
  return Object.fromEntries(["--font-display", "--font-mono"].map((name) => {
    const family = style.getPropertyValue(name).trim();
    return [name, family !== "" && draw(family, "\\u58a8") !== draw(family, "\\ue000")];
  }));`;

const layoutScript = `
  const sidebar = document.querySelector(".sidebar").getBoundingClientRect();
  return { sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth,
           sidebarInView: sidebar.width > 0 && sidebar.left >= 0 && sidebar.right <= innerWidth };`;

async function capture(s, name, [width, height]) {
  const size = await screenshot(s, path.join(outDir, `desktop-${name}-${width}x${height}.png`));
  assert.deepEqual(size, { width, height }, `${name} screenshot size`);
  assert.deepEqual(
    await s.run(layoutScript),
    { sideways: 0, sidebarInView: true },
    `${name} at ${width} x ${height}`,
  );
}

const waitForCard = (s) =>
  s.waitFor(`const input = document.querySelector("#study-answer");
    return input instanceof HTMLInputElement && !input.disabled && document.activeElement === input;`);

await runOnFreshFolders("quillpad-frame-", async (folders) => {
  await withProgram(binary, folders.env, async (s) => {
    await waitForFrame(s);
    assert.deepEqual(await s.run(chineseGlyphsScript), {
      "--font-display": true,
      "--font-mono": true,
    });
    console.log("ok - both type stacks draw Chinese glyphs");

    const [large, small] = sizes;
    await resizeWindow(s, ...large);
    await s.waitFor(`return document.fonts.status === "loaded"`);
    await capture(s, "frame", large);
    await s.run(`location.hash = "#/study"`);
    await click(s, await button(s, "进入无尽模式"));
    await waitForCard(s);
    await capture(s, "study", large);
    console.log(`ok - the frame and a study card at ${large.join(" x ")}`);

    await resizeWindow(s, ...small);
    await capture(s, "study", small);
    await s.run(`location.hash = "#/"`);
    await s.waitFor(
      `return document.querySelector(".sidebar a.is-active")?.getAttribute("href") === "#/"`,
    );
    await capture(s, "frame", small);
    console.log(`ok - the frame and a study card at ${small.join(" x ")}`);
  });
  console.log(`screenshots in ${outDir}`);
});
