// Browser mode: serves the built page (web/dist) on a loopback port until interrupted.
//
//   node scripts/serve.mjs [port]     (default 4173)
//
// The page keeps its data in the browser's IndexedDB for this address, so use the same port
// each time to find the same word book again.

import path from "node:path";
import { fileURLToPath } from "node:url";
import { isFile, serverUrl, startStaticServer, stopServer } from "./static-server.mjs";

const distDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "dist");
const port = Number(process.argv[2] ?? 4173);

if (!Number.isInteger(port) || port < 1 || port > 65535) {
  console.error(`not a port: ${process.argv[2]}`);
  process.exit(2);
}
if (!(await isFile(path.join(distDir, "index.html")))) {
  console.error("web/dist/index.html is missing: run `npm run build` in web/ first.");
  process.exit(1);
}

const server = await startStaticServer({ root: distDir, port }).catch((error) => {
  console.error(`cannot serve on 127.0.0.1:${port}: ${error.message}`);
  process.exit(1);
});
console.log(`Quillpad is served at ${serverUrl(server)} — open it in a browser; Ctrl+C stops.`);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.once(signal, () => stopServer(server).then(() => process.exit(0)));
}
