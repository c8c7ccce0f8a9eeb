// Runs every case of the command table (tests/command-cases/*.json, the same files the native
// runner reads) through the browser store: a fresh store per case over its own in-memory
// IndexedDB, each call made through the one map from command name to store method. The store's
// own answers are compared.

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { memoryGateway } from "../testing/memoryGateway";
import { storeCommands, type CommandArgs, type StoreCommandName } from "../testing/storeCommands";
import { WebGateway } from "./webGateway";

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
type JsonObject = { [key: string]: Json };

interface Call {
  cmd: string;
  args?: JsonObject;
  expect?: JsonObject;
}

interface Case extends Call {
  name: string;
  expect: JsonObject;
  setup?: Call[];
  then?: Call[];
  skip?: { native?: string; web?: string };
}

const side = "web";
const tableDir = join(__dirname, "../../../../tests/command-cases");
const records = JSON.parse(readFileSync(join(tableDir, "records.json"), "utf8")) as JsonObject;
const families = readdirSync(tableDir)
  .filter((file) => file.endsWith(".json") && file !== "records.json")
  .sort()
  .map(
    (file) =>
      JSON.parse(readFileSync(join(tableDir, file), "utf8")) as {
        family: string;
        cases: Case[];
      },
  );

/** Commands that no case covers, each with its reason. */
const outsideTable: Partial<Record<StoreCommandName, string>> = {};

// The browser store offers an export as a download; jsdom has neither object URLs nor the
// navigation a download link starts, so the runner stands in for both.
beforeAll(() => {
  Object.assign(URL, { createObjectURL: () => "blob:quillpad/case", revokeObjectURL: () => {} });
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
});

function isObject(value: Json | undefined): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** {"$word": {...}} is the word template with the given fields put over it; likewise $group, $log. */
function expand(value: Json): Json {
  if (Array.isArray(value)) return value.map(expand);
  if (!isObject(value)) return value;
  const keys = Object.keys(value);
  const template = keys.length === 1 ? records[(keys[0] as string).slice(1)] : undefined;
  if (keys[0]?.startsWith("$") && isObject(template)) {
    const overrides = value[keys[0]] as JsonObject;
    return expand({ ...structuredClone(template), ...overrides });
  }
  return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, expand(item)]));
}

function typeName(value: Json): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value;
}

/** Where `actual` departs from `expected`, or null when it matches ($type and $match as natively). */
function departure(expected: Json, actual: Json, path: string): string | null {
  const differs = () =>
    `${path}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`;
  if (isObject(expected) && Object.keys(expected).length === 1) {
    if (typeof expected.$type === "string")
      return typeName(actual) === expected.$type ? null : differs();
    if (typeof expected.$match === "string") {
      return typeof actual === "string" && new RegExp(expected.$match).test(actual)
        ? null
        : differs();
    }
  }
  if (Array.isArray(expected) && Array.isArray(actual)) {
    if (expected.length !== actual.length) {
      return `${path}: expected ${expected.length} items, got ${actual.length}: ${JSON.stringify(actual)}`;
    }
    for (const [i, item] of expected.entries()) {
      const found = departure(item, actual[i] as Json, `${path}[${i}]`);
      if (found) return found;
    }
    return null;
  }
  if (isObject(expected) && isObject(actual)) {
    for (const [key, item] of Object.entries(expected)) {
      if (!(key in actual)) return `${path}.${key}: missing in ${JSON.stringify(actual)}`;
      const found = departure(item, actual[key] as Json, `${path}.${key}`);
      if (found) return found;
    }
    const extra = Object.keys(actual).find((key) => !(key in expected));
    return extra === undefined
      ? null
      : `${path}.${extra}: not expected, got ${JSON.stringify(actual[extra])}`;
  }
  return expected === actual ? null : differs();
}

/** This side's expectation: the shared one, or the side's own where the case splits it. */
function sideExpectation(expect: JsonObject): Json {
  if (!("native" in expect) && !("web" in expect)) return expect;
  if (typeof expect.why !== "string" || expect.why === "") {
    throw new Error(`a split expectation needs its reason in "why": ${JSON.stringify(expect)}`);
  }
  if (!(side in expect)) throw new Error(`no ${side} expectation: ${JSON.stringify(expect)}`);
  return expect[side] as Json;
}

async function answer(store: WebGateway, call: Call): Promise<Json> {
  const commands = storeCommands(store);
  const run = commands[call.cmd as StoreCommandName];
  if (!run) return { err: `Command ${call.cmd} not found` };
  try {
    const result = await run(expand(call.args ?? {}) as CommandArgs);
    return { ok: result === undefined ? null : (JSON.parse(JSON.stringify(result)) as Json) };
  } catch (failure) {
    return { err: failure instanceof Error ? failure.message : String(failure) };
  }
}

async function runCase(theCase: Case): Promise<void> {
  const store = memoryGateway({ clock: () => 0 });
  for (const [i, call] of (theCase.setup ?? []).entries()) {
    const got = await answer(store, call);
    if (!isObject(got) || !("ok" in got)) {
      throw new Error(`setup call ${i + 1} (${call.cmd}) failed: ${JSON.stringify(got)}`);
    }
  }
  const checked = [theCase, ...(theCase.then ?? [])];
  const offset = (theCase.setup ?? []).length;
  for (const [i, call] of checked.entries()) {
    const expected = expand(sideExpectation(call.expect ?? {}));
    const found = departure(expected, await answer(store, call), "answer");
    if (found) throw new Error(`call ${offset + i + 1} (${call.cmd}): ${found}`);
  }
}

for (const { family, cases } of families) {
  describe(family, () => {
    for (const theCase of cases) {
      const skipped = theCase.skip?.[side];
      if (skipped) it.skip(`${theCase.name} (not run here: ${skipped})`, () => {});
      else it(theCase.name, () => runCase(theCase));
    }
  });
}

describe("the table", () => {
  it("names each case once, as an identifier", () => {
    const names = families.flatMap(({ family, cases }) => cases.map((c) => `${family}.${c.name}`));
    expect(names.filter((name) => !/^[a-z0-9_]+\.[a-z0-9_]+$/.test(name))).toEqual([]);
    expect(new Set(names).size).toBe(names.length);
  });

  it("covers every command a store answers", () => {
    const store = new WebGateway();
    const covered = new Set(
      families.flatMap(({ cases }) =>
        cases.flatMap((c) => [c, ...(c.then ?? [])].map((call) => call.cmd)),
      ),
    );
    const missing = Object.keys(storeCommands(store)).filter(
      (name) => !covered.has(name) && !(name in outsideTable),
    );
    expect(missing).toEqual([]);
  });
});
