// Writes the service worker into the page build: the worker's source with the list of the build's
// own hashed files, which change with every build, filled in.

import { readFileSync } from "node:fs";
import type { Plugin } from "vite";

const placeholder = "__BUILD_FILES__";
const templatePath = new URL("./sw.js", import.meta.url);

/** The build files the worker caches at install: the bundle, its chunks, style sheets and fonts. */
export function cachedBuildFiles(fileNames: Iterable<string>): string[] {
  return [...fileNames]
    .filter((name) => /^assets\/[^/]+\.(?:js|css|woff|woff2)$/.test(name))
    .sort()
    .map((name) => `./${name}`);
}

/** The worker's source with `buildFiles` in place of the placeholder. */
export function workerSource(buildFiles: readonly string[]): string {
  const template = readFileSync(templatePath, "utf8");
  const parts = template.split(placeholder);
  // The comment naming the placeholder does not spell it; only the list does.
  if (parts.length !== 2) throw new Error(`sw.js must hold ${placeholder} exactly once`);
  return parts.join(JSON.stringify(buildFiles));
}

/** Emits dist/sw.js once the bundle's file names are known. */
export function serviceWorker(): Plugin {
  return {
    name: "quillpad-service-worker",
    apply: "build",
    generateBundle(_options, bundle) {
      this.emitFile({
        type: "asset",
        fileName: "sw.js",
        source: workerSource(cachedBuildFiles(Object.keys(bundle))),
      });
    },
  };
}
