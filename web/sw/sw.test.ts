// @vitest-environment node
// The service worker as the build writes it, run against a stand-in worker scope: a cache store
// in memory and a network that answers from a table.

import { cachedBuildFiles, workerSource } from "./build";

const origin = "http://127.0.0.1:4173";
const buildFiles = ["./assets/index-abc.js", "./assets/index-def.css"];

interface FakeRequest {
  url: string;
  method: string;
  mode: string;
}
type Listener = (event: FakeEvent) => void;

class FakeEvent {
  answer: Promise<Response> | undefined;
  readonly waits: Promise<unknown>[] = [];
  constructor(readonly request?: FakeRequest) {}
  respondWith(answer: Promise<Response>) {
    this.answer = answer;
  }
  waitUntil(work: Promise<unknown>) {
    this.waits.push(work);
  }
  async settled() {
    await Promise.all(this.waits);
  }
}

const keyOf = (request: FakeRequest | string) =>
  new URL(typeof request === "string" ? request : request.url, `${origin}/sw.js`).href;

class FakeCache {
  readonly entries = new Map<string, Response>();
  constructor(private readonly network: (url: string) => Promise<Response>) {}
  async match(request: FakeRequest | string) {
    return this.entries.get(keyOf(request))?.clone();
  }
  async put(request: FakeRequest | string, response: Response) {
    this.entries.set(keyOf(request), response);
  }
  async addAll(urls: string[]) {
    const answers = await Promise.all(urls.map((url) => this.network(keyOf(url))));
    if (answers.some((answer) => !answer.ok)) throw new TypeError("addAll: a file failed");
    urls.forEach((url, i) => this.entries.set(keyOf(url), answers[i]!));
  }
}

/** Loads the built worker into a fresh scope; `files` is what the network serves. */
function startWorker(files: Record<string, string>) {
  const listeners = new Map<string, Listener>();
  const fetched: string[] = [];
  let online = true;
  const network = async (url: string) => {
    fetched.push(url);
    if (!online) throw new TypeError("Failed to fetch");
    const path = new URL(url).pathname;
    const body = files[path];
    return body === undefined ? new Response("missing", { status: 404 }) : new Response(body);
  };
  const stores = new Map<string, FakeCache>();
  const caches = {
    async open(name: string) {
      if (!stores.has(name)) stores.set(name, new FakeCache(network));
      return stores.get(name)!;
    },
    async keys() {
      return [...stores.keys()];
    },
    async delete(name: string) {
      return stores.delete(name);
    },
  };
  const scope = {
    location: new URL(`${origin}/sw.js`),
    addEventListener: (type: string, listener: Listener) => listeners.set(type, listener),
    skipWaiting: vi.fn(async () => {}),
    clients: { claim: vi.fn(async () => {}) },
  };
  const fetch = (request: FakeRequest) => network(keyOf(request));
  new Function("self", "caches", "fetch", workerSource(buildFiles))(scope, caches, fetch);

  const dispatch = (type: string, request?: FakeRequest) => {
    const event = new FakeEvent(request);
    listeners.get(type)!(event);
    return event;
  };
  const get = (path: string, mode = "no-cors", method = "GET") =>
    dispatch("fetch", { url: new URL(path, origin).href, method, mode });
  return {
    scope,
    stores,
    fetched,
    dispatch,
    get,
    goOffline: () => (online = false),
    cached: (name = "quillpad-app-v1") => [...(stores.get(name)?.entries.keys() ?? [])].sort(),
  };
}

const site = {
  "/": "PAGE",
  "/index.html": "PAGE",
  "/manifest.webmanifest": "{}",
  "/icons/icon-192.png": "I192",
  "/icons/icon-512.png": "I512",
  "/icons/apple-touch-icon.png": "I180",
  "/assets/index-abc.js": "BUNDLE",
  "/assets/index-def.css": "SHEET",
  "/assets/font.woff2": "FONT",
  "/seed_words.json": "[]",
};

async function installed() {
  const worker = startWorker(site);
  const install = worker.dispatch("install");
  await install.settled();
  return worker;
}

describe("the service worker", () => {
  it("installs with the core list and the build's files, then skips waiting", async () => {
    const worker = await installed();
    const core = [
      "/",
      "/assets/index-abc.js",
      "/assets/index-def.css",
      "/icons/icon-192.png",
      "/icons/icon-512.png",
      "/index.html",
      "/manifest.webmanifest",
    ];
    expect(worker.cached()).toEqual(core.map((path) => origin + path));
    expect(worker.scope.skipWaiting).toHaveBeenCalledOnce();
  });

  it("fails its install as a whole when one core file fails", async () => {
    const { "/icons/icon-512.png": _missing, ...rest } = site;
    const worker = startWorker(rest);
    const install = worker.dispatch("install");
    await expect(install.settled()).rejects.toThrow();
    expect(worker.cached()).toEqual([]);
    expect(worker.scope.skipWaiting).not.toHaveBeenCalled();
  });

  it("on activation keeps only its own cache and takes over the open pages", async () => {
    const worker = await installed();
    worker.stores.set("quillpad-app-v0", worker.stores.get("quillpad-app-v1")!);
    worker.stores.set("other", worker.stores.get("quillpad-app-v1")!);
    await worker.dispatch("activate").settled();
    expect([...worker.stores.keys()]).toEqual(["quillpad-app-v1"]);
    expect(worker.scope.clients.claim).toHaveBeenCalledOnce();
  });

  it.each([
    ["a POST", "/assets/index-abc.js", "POST"],
    ["another host", "http://example.com/assets/x.js", "GET"],
    ["a path under /functions/", "/functions/chat.js", "GET"],
    ["the seed words", "/seed_words.json", "GET"],
    ["a sound", "/audio/key-01.wav", "GET"],
    ["a word pack", "/vocab/cet4-new.json", "GET"],
    ["the worker itself", "/sw.js", "GET"],
    ["a script outside /assets/", "/probe.js", "GET"],
  ])("leaves %s to the browser", async (_case, path, method) => {
    const worker = await installed();
    expect(worker.get(path, "no-cors", method).answer).toBeUndefined();
  });

  it("serves cacheable files from the cache first, fetching and storing only what it lacks", async () => {
    const worker = await installed();
    worker.fetched.length = 0;
    expect(await (await worker.get("/assets/index-abc.js").answer!).text()).toBe("BUNDLE");
    expect(worker.fetched).toEqual([]);

    const font = worker.get("/assets/font.woff2");
    expect(await (await font.answer!).text()).toBe("FONT");
    await font.settled();
    expect(worker.cached()).toContain(`${origin}/assets/font.woff2`);
    expect(worker.fetched).toEqual([`${origin}/assets/font.woff2`]);
  });

  it("passes a 404 for a cacheable path on without storing it, and fails when offline", async () => {
    const worker = await installed();
    const missing = worker.get("/assets/gone.js");
    expect((await missing.answer!).status).toBe(404);
    await missing.settled();
    expect(worker.cached()).not.toContain(`${origin}/assets/gone.js`);

    worker.goOffline();
    await expect(worker.get("/icons/apple-touch-icon.png").answer).rejects.toThrow();
  });

  it("navigates network first and falls back to the cached page offline", async () => {
    const worker = await installed();
    worker.fetched.length = 0;
    expect(await (await worker.get("/?from=home", "navigate").answer!).text()).toBe("PAGE");
    expect(worker.fetched).toEqual([`${origin}/?from=home`]);

    worker.goOffline();
    expect(await (await worker.get("/words/anything", "navigate").answer!).text()).toBe("PAGE");
  });

  it("offline with an empty cache, a navigation fails as without a worker", async () => {
    const worker = startWorker(site);
    worker.goOffline();
    expect((await worker.get("/", "navigate").answer!).type).toBe("error");
  });
});

describe("the worker's build files", () => {
  it("are the bundle's scripts, style sheets and fonts under assets/, sorted", () => {
    const bundle = [
      "index.html",
      "assets/index-b.js",
      "assets/index-a.css",
      "assets/logo.svg",
      "assets/font.woff",
      "sw.js",
      "assets/nested/x.js",
    ];
    expect(cachedBuildFiles(bundle)).toEqual([
      "./assets/font.woff",
      "./assets/index-a.css",
      "./assets/index-b.js",
    ]);
  });

  it("fill the worker's install list", () => {
    const source = workerSource(["./assets/index-x.js"]);
    expect(source).toContain('...["./assets/index-x.js"]');
    expect(source).not.toContain("__BUILD_FILES__");
  });
});
