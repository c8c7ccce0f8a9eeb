// The screenshot gallery in the desktop window: every page and dialog (the tour of
// web/e2e/page-gallery.mjs, from a fresh data folder with the seed words) at the window's
// default size (1240 x 860) and its smallest (960 x 640), written to the out folder as
// desktop-gallery-<stop>-<width>x<height>.png. Each shot must fit the window: no sideways
// scrolling, the sidebar and any open dialog in view.
//
//   xvfb-run -a node tests/desktop/page-gallery.mjs path/to/quillpad out-dir
//
// Exits non-zero when a check fails.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import {
  galleryImport,
  gallerySizes,
  galleryStops,
  layoutCheck,
  pageHelpers,
  soundLayout,
} from "../../web/e2e/page-gallery.mjs";
import { freshFolders, resizeWindow, screenshot, startProgram, waitForFrame } from "./program.mjs";
import { sleep } from "./webdriver.mjs";

const binary = path.resolve(process.argv[2] ?? "");
const outDir = process.argv[3] ? path.resolve(process.argv[3]) : null;
if (!existsSync(binary) || !outDir) {
  console.error("usage: node page-gallery.mjs path/to/quillpad out-dir");
  process.exit(2);
}

// Under load WebKitWebDriver now and then answers a screenshot or a script with a bare
// "unknown error" (seen around a resize); the same call a moment later succeeds.
async function retried(call) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await call();
    } catch (error) {
      if (attempt >= 3 || !String(error.message).includes("unknown error")) throw error;
      await sleep(500);
    }
  }
}

const folders = freshFolders("quillpad-gallery-");
let failed = false;
try {
  const program = await startProgram(binary, folders.env);
  const s = program.session;
  try {
    await waitForFrame(s);
    await s.waitFor(`return document.fonts.status === "loaded"`);
    // The sizes alternate in order from one stop to the next, so each stop needs one resize.
    let sizes = gallerySizes;
    for (const [name, body] of galleryStops) {
      const answer = await s.runAsync(`${pageHelpers}\n${body}\nreturn "shown";`, galleryImport);
      assert.deepEqual(answer, { value: "shown" }, `${name} did not show`);
      for (const [width, height] of sizes) {
        await retried(() => resizeWindow(s, width, height));
        const file = path.join(outDir, `desktop-gallery-${name}-${width}x${height}.png`);
        const size = await retried(() => screenshot(s, file));
        assert.deepEqual(size, { width, height }, `${name} screenshot size`);
        const layout = await retried(() => s.run(layoutCheck));
        assert.deepEqual(layout, soundLayout, `${name} at ${width} x ${height}`);
      }
      sizes = [...sizes].reverse();
      console.log(`ok - ${name} at both sizes`);
    }
  } finally {
    await program.close();
  }
  console.log(`screenshots in ${outDir}`);
} catch (error) {
  failed = true;
  console.log(
    `not ok - ${String(error.stack ?? error)
      .split("\n")
      .join("\n  ")}`,
  );
} finally {
  folders.remove();
}
process.exit(failed ? 1 : 0);
