// Desktop end-to-end tests: the real program under Xvfb, started and driven
// by WebKitWebDriver, on a temporary data folder.
//
//   xvfb-run -a node tests/desktop/run.mjs path/to/quillpad [path/to/web/dist]
//
// Exits non-zero when a check fails.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Driver, sleep } from "./webdriver.mjs";
import { readPngArgb, windowIcons, windowsNamed } from "./x11.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const binary = path.resolve(process.argv[2] ?? "");
const dist = path.resolve(process.argv[3] ?? path.join(here, "../../web/dist"));
if (!existsSync(binary)) {
  console.error(`usage: node run.mjs path/to/quillpad [web/dist]; no program at ${binary}`);
  process.exit(2);
}

const root = mkdtempSync(path.join(tmpdir(), "quillpad-desktop-"));
const runtimeDir = path.join(root, "run");
mkdirSync(runtimeDir, { mode: 0o700 });
const dataHome = path.join(root, "data");
const env = { ...process.env, XDG_DATA_HOME: dataHome, XDG_RUNTIME_DIR: runtimeDir };
const appDir = path.join(dataHome, "com.quillpad.app");
const origin = "quillpad://localhost";

// The script hashes the program must have computed from the page build.
function expectedScriptHashes() {
  const files = [];
  const assets = path.join(dist, "assets");
  if (existsSync(assets)) {
    for (const name of readdirSync(assets).sort()) if (name.endsWith(".js")) files.push(path.join(assets, name));
  }
  if (existsSync(path.join(dist, "sw.js"))) files.push(path.join(dist, "sw.js"));
  return files.map((f) => `'sha256-${createHash("sha256").update(readFileSync(f)).digest("base64")}'`);
}

const checks = [];
const check = (name, fn) => checks.push({ name, fn });

// Fetches `url` in the page: status, content type, policy header and body.
const fetchInPage = (session, url) =>
  session.runAsync(
    `const r = await fetch(args[0]);
     return { status: r.status, type: r.headers.get("content-type"),
              policy: r.headers.get("content-security-policy"), body: await r.text() };`,
    url,
  );
const invoke = (session, command, args) =>
  session.runAsync(`return await window.__QUILLPAD__.invoke(args[0], args[1]);`, command, args);

check("the window: title, inner size, centred, minimum size", async (s) => {
  assert.equal(await s.title(), "Quillpad · 笔耕墨语");
  assert.deepEqual(await s.run("return [innerWidth, innerHeight]"), [1240, 860]);
  const rect = await s.call("GET", "/window/rect");
  const screen = await s.run("return [screen.width, screen.height]");
  assert.ok(Math.abs(rect.x - (screen[0] - rect.width) / 2) <= 1, `not centred: ${JSON.stringify(rect)}`);
  assert.ok(Math.abs(rect.y - (screen[1] - rect.height) / 2) <= 1, `not centred: ${JSON.stringify(rect)}`);
  // Asked for less than the minimum, the window stops at it (a window that
  // shrinks further never gets there, and the wait fails).
  await s.call("POST", "/window/rect", { width: 700, height: 500 });
  await s.waitFor("return innerWidth === 960 && innerHeight === 640");
  await s.call("POST", "/window/rect", { width: 1240, height: 860 });
  await s.waitFor("return innerWidth === 1240 && innerHeight === 860");
});

check("the window shows the embedded icon in its icon list", async () => {
  const expected = readPngArgb(path.join(dist, "icons", "icon-192.png"));
  const [id, ...others] = windowsNamed("Quillpad · 笔耕墨语");
  assert.ok(id && others.length === 0, "not exactly one window with the title");
  const icons = windowIcons(id);
  const icon = icons.find((i) => i.width === expected.width && i.height === expected.height);
  assert.ok(icon, `no ${expected.width}-pixel icon: ${JSON.stringify(icons.map((i) => [i.width, i.height]))}`);
  // The corners are transparent and the drawing opaque, so a mix-up of channels shows here too.
  assert.ok(icon.argb.some((p) => p >>> 24 === 0) && icon.argb.some((p) => p >>> 24 === 0xff));
  assert.deepEqual(icon.argb, expected.argb);
});

check("the page boots under the policy: the bundle runs and the style sheet applies", async (s) => {
  await s.waitFor("return document.getElementById('root').childElementCount > 0");
  assert.ok(await s.run("return document.styleSheets.length >= 1 && document.styleSheets[0].cssRules.length > 0"));
  assert.equal(await s.run("return location.protocol + '//' + location.host"), origin);
});

check("the page is served for /, /index.html and unknown paths; files ignore query and fragment", async (s) => {
  const page = readFileSync(path.join(dist, "index.html"), "utf8");
  for (const url of [`${origin}`, `${origin}/`, `${origin}/index.html`, `${origin}/study`, `${origin}/no/such.json`]) {
    const r = (await fetchInPage(s, url)).value;
    assert.equal(r.status, 200, url);
    assert.equal(r.body, page, url);
    assert.equal(r.type, "text/html; charset=utf-8", url);
  }
  const bundle = readdirSync(path.join(dist, "assets")).find((n) => n.endsWith(".js"));
  const js = (await fetchInPage(s, `/assets/${bundle}?x=1#y`)).value;
  assert.equal(js.body, readFileSync(path.join(dist, "assets", bundle), "utf8"));
  assert.match(js.type, /^text\/javascript/);
  const seed = path.join(dist, "seed_words.json");
  if (existsSync(seed)) {
    const r = (await fetchInPage(s, "/seed_words.json?x=1#y")).value;
    assert.equal(r.body, readFileSync(seed, "utf8"));
    assert.equal(r.type, "application/json");
  } else {
    console.log("  (no seed_words.json in the page build yet: that case is skipped)");
  }
  await s.navigate(`${origin}/study`);
  assert.equal(await s.title(), "Quillpad · 笔耕墨语");
  assert.equal(await s.run("return document.getElementById('root') !== null"), true);
  await s.navigate(`${origin}/index.html`);
});

check("only HTML carries the policy, with the build's script hashes; inline script is blocked", async (s) => {
  const hashes = expectedScriptHashes();
  assert.ok(hashes.length > 0);
  const html = (await fetchInPage(s, "/index.html")).value;
  assert.equal(
    html.policy,
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; " +
      `media-src 'self'; script-src 'self' ${hashes.join(" ")}; connect-src 'self' ipc: ${origin}`,
  );
  const bundle = readdirSync(path.join(dist, "assets")).find((n) => n.endsWith(".js"));
  assert.equal((await fetchInPage(s, `/assets/${bundle}`)).value.policy, null);
  const blocked = await s.runAsync(`
    let violation = null;
    document.addEventListener("securitypolicyviolation", (e) => { violation = e.violatedDirective; });
    const el = document.createElement("script");
    el.textContent = "window.__inlineRan = true";
    document.head.appendChild(el);
    // The violation is reported in a task of its own: wait for it, for up to 5 s on a busy machine.
    for (let i = 0; i < 100 && violation === null; i += 1) await new Promise((r) => setTimeout(r, 50));
    return { ran: window.__inlineRan === true, violation };`);
  assert.deepEqual(blocked.value, { ran: false, violation: "script-src-elem" });
});

check("commands round-trip; rejections carry the exact text", async (s) => {
  // The page's boot may already have imported the seed words, but nothing
  // has been reviewed in a fresh folder.
  assert.deepEqual(await invoke(s, "list_review_logs", {}), { value: [] });
  assert.ok(Array.isArray((await invoke(s, "list_words", {})).value));
  assert.deepEqual(await invoke(s, "set_words_enabled", { ids: [] }), {
    error: "invalid args `enabled` for command `set_words_enabled`: command set_words_enabled missing required key enabled",
  });
  assert.deepEqual(await invoke(s, "List_words", {}), { error: "Command List_words not found" });
});

check("a raw NUL is no end of a call's text, and no float argument reads as infinity", async (s) => {
  // Text handed to the relay as the page's bridge hands it, NUL bytes and all.
  const answers = await s.runAsync(`
    const send = (text) => new Promise((resolve) => {
      const id = 900000 + Math.floor(Math.random() * 100000);
      document.addEventListener("quillpad-answer-" + id, (event) => resolve(event.detail), { once: true });
      document.dispatchEvent(new CustomEvent("quillpad-call", { detail: id + "\\n" + text, cancelable: true }));
    });
    return [
      await send('"list_groups"\\n{}'),
      await send('"list_groups"\\u0000junk\\n{}'),
      await send('"set_setting"\\n{"key":"k","value":"v","now":1}\\u0000{"now":2}'),
    ];`);
  const [plain, nulInName, nulInArgs] = answers.value;
  assert.ok(plain.startsWith('{"ok":true,'), plain);
  assert.equal(nulInName, "bridge call refused");
  assert.deepEqual(JSON.parse(nulInArgs), {
    ok: false,
    error:
      "invalid args `key` for command `set_setting`: command set_setting expected a value for key key but the IPC call used a bytes payload",
  });
  assert.deepEqual(await invoke(s, "tts_speak", { text: "hi", voiceId: null, rate: 1e300, volume: 1 }), {
    error: "invalid args `rate` for command `tts_speak`: invalid type: floating point `1e+300`, expected a number",
  });
});

check("the bridge refuses calls without the key, and exists only in the app's main frame", async (s) => {
  const forged = await s.runAsync(
    `return await window.webkit.messageHandlers.quillpad.postMessage('xxxxxxxxxxxxxxxxxxxx\\n"list_words"\\n{}');`,
  );
  assert.ok(forged.error, `a call without the key was answered: ${JSON.stringify(forged)}`);
  const framed = await s.runAsync(`
    const frame = document.createElement("iframe");
    frame.src = "/index.html";
    document.body.appendChild(frame);
    await new Promise((r) => frame.addEventListener("load", r));
    const has = frame.contentWindow.__QUILLPAD__ !== undefined;
    frame.remove();
    return has;`);
  assert.deepEqual(framed, { value: false });
});

check("a frame inside the page cannot reach the bridge, even with the key", async (s) => {
  // A script that got into the page reads the key off a call on its way out,
  // wherever the page's own scripts can see the message handler.
  const stolen = await s.runAsync(`
    const handler = window.webkit?.messageHandlers?.quillpad;
    if (!handler) return null;
    let key = null;
    handler.postMessage = function (envelope) {
      key = envelope.split("\\n")[0];
      return Object.getPrototypeOf(this).postMessage.call(this, envelope);
    };
    try {
      await window.__QUILLPAD__.invoke("list_groups", {});
    } finally {
      delete handler.postMessage;
    }
    return key;`);
  const key = stolen.value ?? "no-key-was-visible-to-the-page";
  // ... and hands it to a frame of its making, which posts a well-formed call.
  const frames = {
    "a sandboxed srcdoc frame": 'sandbox="allow-scripts" srcdoc="<p>framed</p>"',
    "a same-origin srcdoc frame": 'srcdoc="<p>framed</p>"',
  };
  for (const [name, attributes] of Object.entries(frames)) {
    await s.run(
      `document.body.insertAdjacentHTML("beforeend", arguments[0])`,
      `<iframe id="attacker" ${attributes}></iframe>`,
    );
    try {
      const element = await s.call("POST", "/element", { using: "css selector", value: "#attacker" });
      await s.call("POST", "/frame", { id: element });
      // (The frame keeps its first, blank document: the load of its srcdoc is
      // refused like any navigation away from the app origin.)
      await s.waitFor(`return document.readyState === "complete"`);
      const outcome = await s.runAsync(
        `const handler = window.webkit?.messageHandlers?.quillpad;
         if (!handler) return \`no handler in \${self.origin}\`;
         try {
           return \`answered in \${self.origin}: \${await handler.postMessage(args[0] + '\\n"list_groups"\\n{}')}\`;
         } catch (error) {
           return \`refused in \${self.origin}: \${error}\`;
         }`,
        key,
      );
      assert.ok(!String(outcome.value).startsWith("answered"), `${name}: ${JSON.stringify(outcome)}`);
    } finally {
      await s.call("POST", "/frame/parent", {});
      await s.run(`document.getElementById("attacker").remove()`);
    }
  }
});

check("navigation away from the app origin and new windows are refused", async (s) => {
  assert.equal(await s.run("return window.open('https://example.com/') === null"), true);
  await s.run("location.href = 'https://example.com/'");
  await sleep(300);
  await s.run("location.href = 'file:///etc/hostname'");
  await sleep(300);
  assert.equal(await s.url(), `${origin}/index.html`);
  assert.equal((await s.call("GET", "/window/handles")).length, 1);
});

check("a second start exits with 0, creates no data and brings the window back", async (s) => {
  await s.call("POST", "/window/minimize", {});
  await s.waitFor("return document.visibilityState === 'hidden'");
  const otherData = path.join(root, "second-data");
  const second = spawnSync(binary, ["--some", "argument"], {
    env: { ...env, XDG_DATA_HOME: otherData },
    timeout: 20000,
  });
  assert.equal(second.status, 0, String(second.stderr));
  assert.equal(existsSync(otherData), false, "the second start created a data folder");
  await s.waitFor("return document.visibilityState === 'visible' && document.hasFocus()");
  assert.equal(existsSync(path.join(appDir, "quillpad.sqlite3")), true);
});

check("local storage survives a restart", async (s, restart) => {
  await s.run("localStorage.setItem('quillpad.e2e', 'kept')");
  const again = await restart();
  assert.equal(await again.run("return localStorage.getItem('quillpad.e2e')"), "kept");
});

let failed = 0;
const driver = await Driver.start(env);
let session;
try {
  session = await driver.newSession(binary);
  const restart = async () => {
    await session.end();
    await sleep(300);
    session = await driver.newSession(binary);
    return session;
  };
  for (const { name, fn } of checks) {
    try {
      await fn(session, restart);
      console.log(`ok - ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`not ok - ${name}\n  ${String(error.stack ?? error).split("\n").join("\n  ")}`);
    }
  }
} finally {
  await session?.end().catch(() => {});
  await driver.stop();
  rmSync(root, { recursive: true, force: true });
}
console.log(failed === 0 ? `all ${checks.length} checks passed` : `${failed} of ${checks.length} checks failed`);
process.exit(failed === 0 ? 0 : 1);
