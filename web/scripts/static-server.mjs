// A small static file server for the built page (web/dist) on a loopback port: the end-to-end
// runs use it, and so does browser mode (scripts/serve.mjs). A path that names no file is answered
// with the page itself, as the desktop's asset table does, so every hash route loads.

import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import path from "node:path";

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".mp3": "audio/mpeg",
  ".ogg": "audio/ogg",
  ".wav": "audio/wav",
  ".md": "text/markdown; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
};

export async function isFile(file) {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}

/** The file a request names under `root`, or null when it names none (or leaves the root). */
async function fileUnder(root, urlPath) {
  let relative;
  try {
    relative = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const file = path.resolve(root, `.${path.posix.normalize(relative)}`);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return (await isFile(file)) ? file : null;
}

/**
 * Serves `root` on `host`:`port` (port 0: a free one). `mounts` maps a path prefix ending in "/"
 * to a further folder served under it. Resolves to the listening server.
 */
export function startStaticServer({ root, port = 0, host = "127.0.0.1", mounts = {} }) {
  const base = path.resolve(root);
  const server = createServer(async (request, response) => {
    const urlPath = new URL(request.url ?? "/", "http://localhost").pathname;
    const mount = Object.keys(mounts).find((prefix) => urlPath.startsWith(prefix));
    const [dir, sub] = mount
      ? [path.resolve(mounts[mount]), urlPath.slice(mount.length - 1)]
      : [base, urlPath];
    const file = (await fileUnder(dir, sub)) ?? path.join(base, "index.html");
    const type = contentTypes[path.extname(file)] ?? "application/octet-stream";
    response.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

/** Stops the server at once, open keep-alive connections included. */
export function stopServer(server) {
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
}

/** The server's address as a URL ending in "/". */
export function serverUrl(server) {
  const { address, port } = server.address();
  return `http://${address}:${port}/`;
}
