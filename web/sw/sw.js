// The page's service worker, registered in browser mode only (the desktop window serves every file
// from the program itself). It keeps the page's shell offline: the document, the bundle, the style
// sheet, the manifest and the icons. Sounds, word packs, the seed words and this worker itself
// always go to the network.
//
// The build writes this file to dist/sw.js with the bundle's hashed file names in place of the
// build-files placeholder, so the first visit already caches everything the page needs to start.

const cacheName = "quillpad-app-v1";

const coreList = [
  "./",
  "./index.html",
  "./manifest.webmanifest",
  "./icons/icon-192.png",
  "./icons/icon-512.png",
  ...__BUILD_FILES__,
];

const cacheablePaths = [/\/assets\/[^/]+\.(?:js|css|woff|woff2)$/, /\/icons\/[^/]+\.png$/];

function isCacheable(pathname) {
  return (
    pathname.endsWith("/manifest.webmanifest") ||
    cacheablePaths.some((pattern) => pattern.test(pathname))
  );
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(coreList))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))),
      )
      .then(() => self.clients.claim()),
  );
});

/** Network first; offline, the cached document (a network error when there is none). */
async function navigate(request) {
  try {
    return await fetch(request);
  } catch {
    const cache = await caches.open(cacheName);
    const page = await cache.match(new URL("./index.html", self.location.href).href);
    return page ?? Response.error();
  }
}

/** Cache first; a fetched file is stored when it came back OK, without holding up the answer. */
async function cacheFirst(event) {
  const cache = await caches.open(cacheName);
  const cached = await cache.match(event.request);
  if (cached) return cached;
  const response = await fetch(event.request);
  if (response.ok) {
    event.waitUntil(cache.put(event.request, response.clone()).catch(() => {}));
  }
  return response;
}

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (url.pathname.includes("/functions/")) return;
  if (request.mode === "navigate") {
    event.respondWith(navigate(request));
    return;
  }
  if (!isCacheable(url.pathname)) return;
  event.respondWith(cacheFirst(event));
});
