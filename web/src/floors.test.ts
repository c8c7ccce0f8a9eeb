// @vitest-environment node
// The floor rules of the lint configuration: an import that runs up a floor or closes a loop fails
// the check, and every file of the page stands on exactly one floor. The probes lint new text under
// the path of a file that exists, since the plugin's rules read the files they import from disk.

import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative, resolve, sep } from "node:path";
import { ESLint } from "eslint";
import ts from "typescript";

const webDir = resolve(__dirname, "..");
const eslint = new ESLint({ cwd: webDir });
const floorRules = ["import/no-restricted-paths", "import/no-cycle"];

/** The floor rules a module with this text at this path breaks. */
async function brokenRules(path: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: join(webDir, path) });
  return (result?.messages ?? [])
    .map((message) => message.ruleId ?? "")
    .filter((rule) => floorRules.includes(rule));
}

describe("the floor rules", { timeout: 30_000 }, () => {
  it.each([
    ["a shared helper imports a feature", "src/shared/lib/calendar.ts", "../../practice/scheduler"],
    [
      "the kit imports the word-book store",
      "src/shared/kit/Button.tsx",
      "../../wordbook/wordbook-store",
    ],
    ["the records model imports a feature", "src/shared/records.ts", "../word-kit/pools"],
    ["the gateway imports the frame", "src/shared/gateway/types.ts", "../../app/frame/navigation"],
    ["a feature imports the frame", "src/practice/draw.ts", "../app/frame/navigation"],
    [
      "the word-book store imports boot",
      "src/wordbook/wordbook-store.ts",
      "../app/boot/daily-backup",
    ],
  ])("reject an upward import: %s", async (_case, path, target) => {
    const code = `import * as above from "${target}";\nexport const probe = above;\n`;
    expect(await brokenRules(path, code)).toEqual(["import/no-restricted-paths"]);
  });

  it.each([
    ["a feature imports the shared floor", "src/practice/draw.ts", "../shared/lib/calendar"],
    [
      "a feature reads another feature's store",
      "src/practice/draw.ts",
      "../settings/settings-store",
    ],
    ["the frame imports a feature", "src/app/frame/navigation.ts", "../../practice/study"],
    ["a shared file imports the shared floor", "src/shared/kit/Button.tsx", "../records"],
  ])("allow a level or downward import: %s", async (_case, path, target) => {
    const code = `import * as below from "${target}";\nexport const probe = below;\n`;
    expect(await brokenRules(path, code)).toEqual([]);
  });

  it("rejects an import cycle", async () => {
    // The cycle rule follows the files on disk, so the loop is written out for the test.
    const dir = mkdtempSync(join(webDir, "cycle-probe-"));
    try {
      const first = `import { second } from "./second";\nexport const first = () => second;\n`;
      const second = `import { first } from "./first";\nexport const second = () => first;\n`;
      writeFileSync(join(dir, "first.ts"), first);
      writeFileSync(join(dir, "second.ts"), second);
      const path = relative(webDir, join(dir, "first.ts"));
      expect(await brokenRules(path, first)).toEqual(["import/no-cycle"]);
      const loopFree = `import { clamp } from "../src/shared/lib/clamp";\nexport const first = clamp;\n`;
      expect(await brokenRules(path, loopFree)).toEqual([]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

interface Zone {
  target: string[];
  from: string | string[];
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name));
}

describe("the floor table", () => {
  it("puts every file of the page on exactly one floor", async () => {
    const config = (await eslint.calculateConfigForFile(join(webDir, "src/main.tsx"))) as {
      rules: Record<string, [unknown, { zones: Zone[] }]>;
    };
    const [shared, feature] = config.rules["import/no-restricted-paths"]![1].zones;
    const floors = [shared!.target, feature!.target, [feature!.from].flat()];
    const within = (file: string, path: string) => {
      const rest = relative(join(webDir, path), file);
      return rest === "" || !rest.startsWith("..");
    };
    const strays = sourceFiles(join(webDir, "src"))
      .map((file) => ({
        file: relative(webDir, file),
        floors: floors.filter((floor) => floor.some((path) => within(file, path))).length,
      }))
      .filter(({ floors: count }) => count !== 1);
    expect(strays).toEqual([]);
  });
});

/** For each folder directly under the source folder, the folders its files import. */
type FolderGraph = Map<string, Map<string, string>>;

/** The name the folder graph gives the files that sit directly in the source folder. */
const rootFolder = ".";

/**
 * The folder graph of the .ts and .tsx files under `srcDir`: a folder imports another when one
 * of its files, at any depth, imports one of the other's by a relative path. Each edge keeps
 * the first such import as "file → imported path". Imports of packages and of paths outside
 * `srcDir` are left out.
 */
function folderGraph(srcDir: string): FolderGraph {
  const folderOf = (path: string) => {
    const [first = "", ...rest] = relative(srcDir, path).split(sep);
    if (rest.length > 0) return first;
    return statSync(path, { throwIfNoEntry: false })?.isDirectory() ? first : rootFolder;
  };
  const graph: FolderGraph = new Map();
  for (const file of sourceFiles(srcDir).filter((path) => /\.tsx?$/.test(path))) {
    const from = folderOf(file);
    const edges = graph.get(from) ?? new Map<string, string>();
    graph.set(from, edges);
    const { importedFiles } = ts.preProcessFile(readFileSync(file, "utf8"), true, true);
    for (const { fileName } of importedFiles.filter(({ fileName }) => fileName.startsWith("."))) {
      const target = resolve(dirname(file), fileName);
      if (relative(srcDir, target).startsWith("..")) continue;
      const to = folderOf(target);
      if (to !== from && !edges.has(to)) {
        edges.set(to, `${relative(srcDir, file)} → ${relative(srcDir, target)}`);
      }
    }
  }
  return graph;
}

/** The folder graph with each folder's imported folders as a sorted list. */
function importedFolders(graph: FolderGraph): Map<string, string[]> {
  return new Map([...graph].map(([from, to]) => [from, [...to.keys()].sort()]));
}

/**
 * The import loops of a folder graph: every group of two or more folders in which each reaches
 * every other by following imports (the graph's strongly connected parts), names sorted.
 */
function folderLoops(graph: ReadonlyMap<string, Iterable<string>>): string[][] {
  const order = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const loops: string[][] = [];
  const visit = (folder: string) => {
    order.set(folder, order.size);
    low.set(folder, order.get(folder)!);
    stack.push(folder);
    onStack.add(folder);
    for (const next of graph.get(folder) ?? []) {
      if (!order.has(next)) {
        visit(next);
        low.set(folder, Math.min(low.get(folder)!, low.get(next)!));
      } else if (onStack.has(next)) {
        low.set(folder, Math.min(low.get(folder)!, order.get(next)!));
      }
    }
    if (low.get(folder) !== order.get(folder)) return;
    const part: string[] = [];
    let member: string;
    do {
      member = stack.pop()!;
      onStack.delete(member);
      part.push(member);
    } while (member !== folder);
    if (part.length > 1) loops.push(part.sort());
  };
  for (const folder of graph.keys()) if (!order.has(folder)) visit(folder);
  return loops.sort((a, b) => a[0]!.localeCompare(b[0]!));
}

describe("the folder graph", () => {
  const graphOf = (edges: Record<string, string[]>) => new Map(Object.entries(edges));

  it.each([
    ["a chain", { top: ["feature"], feature: ["ground"], ground: [] }, []],
    ["a diamond", { top: ["a", "b"], a: ["ground"], b: ["ground", "a"] }, []],
    ["two folders importing each other", { a: ["b"], b: ["a"] }, [["a", "b"]]],
    [
      "a loop of three, and a folder that only reaches it",
      { top: ["b"], a: ["b"], b: ["c"], c: ["a", "ground"], ground: [] },
      [["a", "b", "c"]],
    ],
    [
      "two separate loops",
      { a: ["b"], b: ["a", "c"], c: ["d"], d: ["c"], e: ["x"] },
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
  ])("finds the loops of %s", (_case, edges, loops) => {
    expect(folderLoops(graphOf(edges))).toEqual(loops);
  });

  it("counts imports from any depth, by relative path only, with root files as one folder", () => {
    const dir = mkdtempSync(join(tmpdir(), "folder-graph-"));
    try {
      const write = (path: string, text: string) => {
        mkdirSync(dirname(join(dir, path)), { recursive: true });
        writeFileSync(join(dir, path), text);
      };
      write("main.tsx", `import { a } from "./ground/a";\nimport "./top";\n`);
      write("top/index.ts", `export { b } from "../feature/deep/b";\n`);
      write("ground/a.ts", `import React from "react";\nexport const a = React;\n`);
      write("ground/seed.json", "{}");
      write(
        "feature/deep/b.tsx",
        `import type { A } from "../../ground/a";\nexport const b = 1;\n`,
      );
      write("feature/c.ts", `const late = () => import("../main");\nexport { late };\n`);
      write("outside.test.ts", `import seed from "../elsewhere/seed.json";\nexport { seed };\n`);
      const graph = importedFolders(folderGraph(dir));
      expect(Object.fromEntries(graph)).toEqual({
        [rootFolder]: ["ground", "top"],
        top: ["feature"],
        ground: [],
        feature: [rootFolder, "ground"],
      });
      expect(folderLoops(graph)).toEqual([[rootFolder, "feature", "top"]]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("has no loop between the folders of the page", () => {
    const graph = folderGraph(join(webDir, "src"));
    const loops = folderLoops(importedFolders(graph));
    // Each loop is shown with one import per edge inside it, so the failure names the files.
    const shown = loops.map((loop) =>
      loop.flatMap((from) =>
        [...graph.get(from)!]
          .filter(([to]) => loop.includes(to))
          .map(([to, sample]) => `${from} → ${to} (${sample})`),
      ),
    );
    expect(shown).toEqual([]);
  });
});
