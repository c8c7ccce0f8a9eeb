// @vitest-environment node
// The floor rules of the lint configuration: an import that runs up a floor or closes a loop fails
// the check, and every file of the page stands on exactly one floor. The probes lint new text under
// the path of a file that exists, since the plugin's rules read the files they import from disk.

import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { ESLint } from "eslint";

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
