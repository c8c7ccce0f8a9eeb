// The export through the real GTK save dialog in the desktop window: the page asks for an
// export, the dialog opens beside the window (which keeps answering calls meanwhile), the
// learner types a name without ".json" over the proposed one, GTK accepts it, the program's
// own question about the existing "words.json" is confirmed, and the file then holds exactly
// the exported text. WebDriver cannot reach a native dialog, so the keys come from xdotool.
//
//   xvfb-run -a node tests/desktop/save-dialog.mjs path/to/quillpad
//
// Exits non-zero when a check fails.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import {
  invoke,
  runOnFreshFolders,
  waitForFrame,
  withProgram,
} from "./program.mjs";

const binary = path.resolve(process.argv[2] ?? "");
if (!existsSync(binary)) {
  console.error("usage: node save-dialog.mjs path/to/quillpad");
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdotool = (...args) =>
  execFileSync("xdotool", args, {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  }).trim();

/** The ids of the visible windows that can hold anything (GTK's 1×1 helpers left out). */
function visibleWindows() {
  let ids = [];
  try {
    ids = xdotool("search", "--onlyvisible", "--name", ".*")
      .split("\n")
      .filter(Boolean);
  } catch {
    return [];
  }
  return ids.filter((id) => {
    try {
      const size = /Geometry: (\d+)x(\d+)/.exec(
        xdotool("getwindowgeometry", id),
      );
      return size !== null && Number(size[1]) > 1 && Number(size[2]) > 1;
    } catch {
      return false; // gone meanwhile
    }
  });
}

/** Waits until a visible window other than those in `known` appears; answers its id. */
async function newWindow(known, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const fresh = visibleWindows().filter((id) => !known.has(id));
    if (fresh.length > 0) {
      await sleep(500); // mapped; let it finish drawing and take keys
      return fresh[fresh.length - 1];
    }
    if (Date.now() > end) throw new Error(`no ${what} appeared`);
    await sleep(200);
  }
}

/** Focuses a window and sends it real key presses. */
async function keysTo(id, ...steps) {
  xdotool("windowfocus", "--sync", id);
  await sleep(300);
  for (const [kind, text] of steps) {
    if (kind === "key") xdotool("key", "--clearmodifiers", text);
    else xdotool("type", "--delay", "20", text);
    await sleep(150);
  }
}

const exportedText = JSON.stringify({
  words: [{ word: "apple", meanings: ["n. 苹果"] }],
});

async function road(s, exportsDir) {
  await waitForFrame(s);
  const windows = new Set(visibleWindows());
  await s.run(
    `window.__exported = null;
     window.__QUILLPAD__.invoke("export_json_file", { defaultName: "quillpad-2026-03-07.json", content: args[0] })
       .then((value) => { window.__exported = { value }; }, (error) => { window.__exported = { error: String(error) }; });`.replace(
      "args[0]",
      JSON.stringify(exportedText),
    ),
  );
  const dialog = await newWindow(windows, "save dialog");

  // The window keeps answering while the dialog is open.
  const words = await invoke(s, "list_words");
  assert.ok(Array.isArray(words) && words.length > 0);
  assert.equal(await s.run("return window.__exported"), null);

  // Over the proposed name, a name without an extension, as a full path.
  windows.add(dialog);
  await keysTo(
    dialog,
    ["key", "ctrl+a"],
    ["type", path.join(exportsDir, "words")],
    ["key", "Return"],
  );
  // "words.json" exists: the program asks before replacing it; replacing is the default.
  const question = await newWindow(windows, "replace question");
  await keysTo(question, ["key", "Return"]);

  const answer = await s.waitFor("return window.__exported", 15000);
  assert.deepEqual(answer, { value: path.join(exportsDir, "words.json") });
  assert.equal(
    readFileSync(path.join(exportsDir, "words.json"), "utf8"),
    exportedText,
  );
  assert.deepEqual(readdirSync(exportsDir), ["words.json"]);
}

await runOnFreshFolders("quillpad-save-dialog-", async (folders) => {
  const exportsDir = path.join(folders.root, "exports");
  mkdirSync(exportsDir);
  writeFileSync(
    path.join(exportsDir, "words.json"),
    "an older export that is longer than the new one",
  );
  await withProgram(binary, folders.env, (s) => road(s, exportsDir));
  console.log(
    "ok - the GTK save dialog saves the export under the typed name with .json added",
  );
});
