// A small WebDriver client for WebKitWebDriver, and the launcher that lets
// WebKitWebDriver start the program (the only way automation is allowed).
import { spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { once } from "node:events";
import net from "node:net";

export async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  return port;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// WebKitWebDriver's answer to a script whose document was unloaded under it.
const unloadMessage = "Callback was not called before the unload event";

export class Driver {
  // Starts WebKitWebDriver with `env`; the program it starts inherits it.
  static async start(env) {
    const port = await freePort();
    const child = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "inherit"] });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    for (let i = 0; i < 100; i += 1) {
      try {
        await fetch(`${driver.base}/status`);
        return driver;
      } catch {
        await sleep(50);
      }
    }
    throw new Error("WebKitWebDriver did not start");
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
  }

  async request(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  // A session whose browser is `binary`, started by WebKitWebDriver.
  async newSession(binary, args = []) {
    const value = await this.request("POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } },
      },
    });
    return new Session(this, value.sessionId);
  }

  // Ends WebKitWebDriver, forcibly when it does not end within 2 s.
  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = once(this.child, "exit");
    this.child.kill("SIGTERM");
    const timer = setTimeout(() => this.child.kill("SIGKILL"), 2000);
    await exited;
    clearTimeout(timer);
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  call(method, path, body) {
    return this.driver.request(method, `/session/${this.id}${path}`, body);
  }

  title() {
    return this.call("GET", "/title");
  }

  url() {
    return this.call("GET", "/url");
  }

  // Loads `url` and answers once the new document has loaded. WebKit's
  // automation also takes a same-document navigation of the old page (such as
  // the history.replaceState with which a router sets itself up) for the end
  // of the pending load, so the command alone may answer before the new
  // document exists and a script run next would run in the old one while it
  // is unloaded. A mark left on the old document tells the two apart; a check
  // that the old document's unload cuts short is made again.
  async navigate(url) {
    const mark = randomUUID();
    await this.run("window.__webdriverDocumentMark = arguments[0];", mark);
    await this.call("POST", "/url", { url });
    await this.waitFor(
      `return window.__webdriverDocumentMark !== ${JSON.stringify(mark)} && document.readyState === "complete";`,
      10000,
      { acrossUnload: true },
    );
  }

  // Runs `body` (a function body) in the page with `args`.
  run(body, ...args) {
    return this.call("POST", "/execute/sync", { script: body, args });
  }

  // Runs `body` in the page; it resolves with the value of the promise that
  // `body` returns.
  runAsync(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)))
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    return this.call("POST", "/execute/async", { script, args });
  }

  // Runs `body` in the page until it answers a true value. With
  // `acrossUnload`, a run that the document's unload cuts short counts as a
  // false answer.
  async waitFor(body, timeoutMs = 10000, { acrossUnload = false } = {}) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.run(body).catch((error) => {
        if (acrossUnload && error.message.includes(unloadMessage)) return false;
        throw error;
      });
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for: ${body}`);
      await sleep(50);
    }
  }

  end() {
    return this.call("DELETE", "");
  }
}

export { sleep };
