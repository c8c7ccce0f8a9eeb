// The built page served as the end-to-end runs serve it, for scripts outside the runner (the
// browser benchmarks): a web folder's dist/ on a loopback port, with the probe module built from
// that folder's sources beside it, and further folders mounted under paths of their own.

import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { build } from "vite";
import { serverUrl, startStaticServer, stopServer } from "../scripts/static-server.mjs";
import { probePath } from "./harness.mjs";

/** Builds the probe module of `webDir` (its gateway, as the page chooses it) into `outDir`. */
export async function buildProbe(webDir, outDir) {
  await build({
    configFile: false,
    root: webDir,
    publicDir: false,
    logLevel: "warn",
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: {
        entry: path.join(webDir, "e2e", "probe.mjs"),
        formats: ["es"],
        fileName: () => "probe.js",
      },
    },
  });
}

/**
 * Serves `webDir`/dist with the probe and `mounts` (path prefix ending in "/" to a folder).
 * Resolves to `{ baseUrl, close }`.
 */
export async function servePage(webDir, mounts = {}) {
  const probeDir = await mkdtemp(path.join(tmpdir(), "quillpad-probe-"));
  let server;
  try {
    await buildProbe(webDir, probeDir);
    server = await startStaticServer({
      root: path.join(webDir, "dist"),
      mounts: { [path.posix.dirname(probePath) + "/"]: probeDir, ...mounts },
    });
  } catch (error) {
    await rm(probeDir, { recursive: true, force: true });
    throw error;
  }
  return {
    baseUrl: serverUrl(server),
    close: async () => {
      await stopServer(server);
      await rm(probeDir, { recursive: true, force: true });
    },
  };
}
