import { gateway } from "../../shared/gateway";
import { ensureSeedWords, importSeedWords } from "./seed-import";
import { seedsWithInvalid, serveSeedFile } from "./test-support";

// The page runs on the browser store here: no bridge is installed.

const now = Date.parse("2024-05-01T08:00:00Z");
const manualHint = "。可手动添加单词，或检查 public/seed_words.json。";

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("importSeedWords", () => {
  it("imports the 78 seed words on the first run and nothing on the next", async () => {
    const fetchStub = serveSeedFile();
    await expect(importSeedWords(now)).resolves.toEqual({
      seedWarning: null,
      seedIssues: [],
      firstRun: true,
    });
    const words = await gateway.listWords();
    expect(words).toHaveLength(78);
    expect(words.every((word) => word.createdAt === now && word.id.startsWith("w_"))).toBe(true);
    expect((await gateway.getSettings()).seed_imported).toBe("true");

    await expect(importSeedWords(now + 1000)).resolves.toEqual({
      seedWarning: null,
      seedIssues: [],
      firstRun: false,
    });
    expect(fetchStub).toHaveBeenCalledTimes(1);
    expect(await gateway.listWords()).toHaveLength(78);
  });

  it("skips invalid records with a counted warning and imports the rest", async () => {
    serveSeedFile(seedsWithInvalid(3));
    const outcome = await importSeedWords(now);
    expect(outcome.seedWarning).toBe("初始词库有 3 条记录未通过校验，已跳过。");
    expect(outcome.seedIssues.map((issue) => issue.index)).toEqual([0, 1, 2]);
    expect(outcome.firstRun).toBe(true);
    expect(await gateway.listWords()).toHaveLength(75);
  });

  it.each([
    ["a missing file", () => serveSeedFile(null, 404), `无法读取初始词库（HTTP 404）${manualHint}`],
    ["a file without a valid record", () => serveSeedFile(seedsWithInvalid(78)), undefined],
    [
      "a failure that is not an error object",
      () => vi.stubGlobal("fetch", () => Promise.reject("offline")),
      "初始词库导入失败，可手动添加单词。",
    ],
  ])("turns %s into a warning and leaves the flag unset", async (_case, serve, warning) => {
    serve();
    const outcome = await importSeedWords(now);
    expect(outcome.firstRun).toBe(true);
    expect(outcome.seedIssues).toEqual([]);
    if (warning !== undefined) expect(outcome.seedWarning).toBe(warning);
    else expect(outcome.seedWarning).toMatch(new RegExp(`^初始词库没有有效词条：.+${manualHint}$`));
    expect(await gateway.listWords()).toEqual([]);
    expect((await gateway.getSettings()).seed_imported).toBeUndefined();
  });

  it("rejects when the settings cannot be read, without loading the seeds", async () => {
    const fetchStub = serveSeedFile();
    vi.spyOn(gateway, "getSettings").mockRejectedValue(new Error("数据库操作失败"));
    await expect(importSeedWords(now)).rejects.toThrow("数据库操作失败");
    expect(fetchStub).not.toHaveBeenCalled();
  });
});

describe("ensureSeedWords", () => {
  it("runs the import once per page load and shares its result", async () => {
    const fetchStub = serveSeedFile();
    const first = ensureSeedWords(now);
    expect(ensureSeedWords(now + 5000)).toBe(first);
    await first;
    expect(fetchStub).toHaveBeenCalledTimes(1);
    expect(await gateway.listWords()).toHaveLength(78);
  });
});
