// The program on a fresh data folder, started by WebKitWebDriver; what a learner does in its
// window (clicks, typing, screenshots); and the commands run against the same folder by
// quillpad-cmd once the window is gone.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Driver } from "./webdriver.mjs";

export const origin = "quillpad://localhost";
const elementKey = "element-6066-11e4-a52e-4f735466cecf";

/** A temporary XDG data and runtime folder pair; `appDir` is the program's data folder in it. */
export function freshFolders(prefix) {
  const root = mkdtempSync(path.join(tmpdir(), prefix));
  const runtimeDir = path.join(root, "run");
  mkdirSync(runtimeDir, { mode: 0o700 });
  const dataHome = path.join(root, "data");
  return {
    root,
    appDir: path.join(dataHome, "com.quillpad.app"),
    env: {
      ...process.env,
      XDG_DATA_HOME: dataHome,
      XDG_RUNTIME_DIR: runtimeDir,
    },
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

/**
 * Runs `calls` ([command, args] pairs) through quillpad-cmd on the data folder `appDir` and
 * answers their results in order; a rejected call throws with its text.
 */
export function runCommands(cmdBinary, appDir, calls) {
  const input = calls.map(([cmd, args]) => JSON.stringify({ cmd, args })).join("\n") + "\n";
  const run = spawnSync(cmdBinary, ["--data-dir", appDir], {
    input,
    encoding: "utf8",
    maxBuffer: 512 * 1024 * 1024,
    timeout: 120_000,
  });
  if (run.status !== 0) throw new Error(`quillpad-cmd ended with ${run.status}: ${run.stderr}`);
  const lines = run.stdout
    .split("\n")
    .filter((line) => line.startsWith('{"ok"') || line.startsWith('{"err"'));
  if (lines.length !== calls.length)
    throw new Error(`quillpad-cmd answered ${lines.length} of ${calls.length} calls`);
  return lines.map((line, index) => {
    const answer = JSON.parse(line);
    if ("err" in answer) throw new Error(`${calls[index][0]}: ${answer.err}`);
    return answer.ok;
  });
}

/**
 * The paths a desktop test is given: `path/to/quillpad path/to/quillpad-cmd [out-dir]`. Without
 * both programs it prints the usage of `script` and exits with 2.
 */
export function programPaths(script) {
  const [binary, cmdBinary] = process.argv.slice(2, 4).map((p) => path.resolve(p ?? ""));
  const outDir = process.argv[4] ? path.resolve(process.argv[4]) : null;
  if (!existsSync(binary) || !existsSync(cmdBinary)) {
    console.error(`usage: node ${script} path/to/quillpad path/to/quillpad-cmd [out-dir]`);
    process.exit(2);
  }
  return { binary, cmdBinary, outDir };
}

/**
 * Runs a desktop test on a fresh data folder: `body(folders)` prints its own "ok" lines; a
 * throw prints "not ok" with its stack. The folder is removed and the process exits 0 or 1.
 */
export async function runOnFreshFolders(prefix, body) {
  const folders = freshFolders(prefix);
  let failed = false;
  try {
    await body(folders);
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
}

/** Starts the program, answers what `use(session)` answers and closes the program either way. */
export async function withProgram(binary, env, use) {
  const program = await startProgram(binary, env);
  try {
    return await use(program.session);
  } finally {
    await program.close();
  }
}

/** Starts WebKitWebDriver and, through it, the program; `close` ends both. */
export async function startProgram(binary, env) {
  const driver = await Driver.start(env);
  let session;
  try {
    session = await driver.newSession(binary);
  } catch (error) {
    await driver.stop();
    throw error;
  }
  return {
    session,
    async close() {
      await session.end().catch(() => {});
      await driver.stop();
    },
  };
}

/** Waits until the page has booted to the frame; a boot failure screen fails with its message. */
export async function waitForFrame(session, timeoutMs = 30000) {
  const state = await session.waitFor(
    `if (document.querySelector(".sidebar nav")) return "frame";
     const failure = document.querySelector(".boot-screen--error");
     return failure ? "boot failure: " + failure.querySelector(".boot-card__message")?.textContent : null;`,
    timeoutMs,
  );
  if (state !== "frame") throw new Error(`the page did not boot to the frame: ${state}`);
}

/** Runs one bridge command in the page; answers its result or throws its rejection text. */
export async function invoke(session, command, args = {}) {
  const answer = await session.runAsync(
    "return await window.__QUILLPAD__.invoke(args[0], args[1]);",
    command,
    args,
  );
  if ("error" in answer) throw new Error(`${command}: ${answer.error}`);
  return answer.value;
}

/** The stored words, review logs and settings, read through the page's bridge. */
export async function storedThroughBridge(session) {
  return {
    words: await invoke(session, "list_words"),
    logs: await invoke(session, "list_review_logs", {}),
    settings: await invoke(session, "get_settings"),
  };
}

/** The same, read by quillpad-cmd from the data folder. */
export function storedOnDisk(cmdBinary, appDir) {
  const [words, logs, settings] = runCommands(cmdBinary, appDir, [
    ["list_words", {}],
    ["list_review_logs", {}],
    ["get_settings", {}],
  ]);
  return { words, logs, settings };
}

/** The element `css` selects, as a WebDriver element id. */
export async function element(session, css) {
  return (
    await session.call("POST", "/element", {
      using: "css selector",
      value: css,
    })
  )[elementKey];
}

/** The element an XPath selects, once it is there, as a WebDriver element id. */
export async function byXpath(session, xpath, timeoutMs = 10000) {
  await session.waitFor(
    `return document.evaluate(${JSON.stringify(xpath)}, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue !== null`,
    timeoutMs,
  );
  return (await session.call("POST", "/element", { using: "xpath", value: xpath }))[elementKey];
}

/** The button whose text is `text`, once it is there, as a WebDriver element id. */
export function button(session, text) {
  return byXpath(session, `//button[normalize-space(.)=${JSON.stringify(text)}]`);
}

/** A real pointer click on an element, through WebDriver. */
export function click(session, elementId) {
  return session.call("POST", `/element/${elementId}/click`, {});
}

export const keys = { enter: "\uE007", escape: "\uE00C" };

/** Real key presses into an element, through WebDriver. */
export function type(session, elementId, text) {
  return session.call("POST", `/element/${elementId}/value`, { text });
}

/** A screenshot saver for `outDir`: `shot(session, name)` does nothing when there is no folder. */
export function screenshotsTo(outDir) {
  return async (session, name) => {
    if (outDir) await screenshot(session, path.join(outDir, name));
  };
}

/** Sets the window's outer size and waits until the page sees the inner size. */
export async function resizeWindow(session, width, height) {
  await session.call("POST", "/window/rect", { width, height });
  await session.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`);
}

/**
 * Writes a screenshot of the page in the window to `file`, once finite animations and
 * transitions have ended (endless ones such as the caret's blink go on); answers its pixel size.
 */
export async function screenshot(session, file) {
  await session.waitFor(`return document.getAnimations().every(
    (a) => a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity);`);
  const png = Buffer.from(await session.call("GET", "/screenshot"), "base64");
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, png);
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}

/** What the learner sees on the card: the meanings and the serial at its corner. */
export const readCard = (s) =>
  s.run(`
    const text = (selector) => document.querySelector(selector)?.textContent ?? null;
    const extra = text(".meaning-block .meaning-extra");
    return { meanings: [text(".meaning-block h2"), ...(extra ? extra.split(" · ") : [])],
             serial: text(".study-card__serial") };`);
