import {
  clearDiagnostics,
  dailyBackupPattern,
  diagnosticsFileName,
  diagnosticsJson,
  diagnosticsStorageKey,
  exportDiagnostics,
  formatBytes,
  installErrorHooks,
  logDiagnostic,
  readDiagnostics,
} from "./diagnostics-log";

function stored(): unknown {
  return JSON.parse(localStorage.getItem(diagnosticsStorageKey) ?? "null");
}

beforeEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("diagnostics log storage", () => {
  it("keeps only the newest 200 entries, oldest first", () => {
    for (let i = 1; i <= 201; i += 1) logDiagnostic("error", `e${i}`);
    const entries = readDiagnostics();
    expect(entries).toHaveLength(200);
    expect(entries[0]?.message).toBe("e2");
    expect(entries[199]?.message).toBe("e201");
    expect((stored() as unknown[]).length).toBe(200);
  });

  it("cuts message and detail in UTF-16 units and leaves an empty detail out", () => {
    logDiagnostic("boot", "汉".repeat(5000), "s".repeat(9000));
    logDiagnostic("react", "no detail", "");
    const [long, bare] = readDiagnostics();
    expect(long?.message).toBe("汉".repeat(2000));
    expect(long?.detail).toBe("s".repeat(8000));
    expect(long?.kind).toBe("boot");
    expect(long?.at).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(bare).not.toHaveProperty("detail");
  });

  it.each([
    ["text that is not JSON", "{not json"],
    ["a JSON object", '{"message":"x"}'],
    ["a JSON string", '"x"'],
  ])("reads %s as an empty log, and the next entry starts a fresh array", (_label, text) => {
    localStorage.setItem(diagnosticsStorageKey, text);
    expect(readDiagnostics()).toEqual([]);
    logDiagnostic("error", "fresh");
    expect(stored()).toEqual([expect.objectContaining({ kind: "error", message: "fresh" })]);
  });

  it("drops stored elements that are not entries, on reading and on the next write", () => {
    const valid = { at: "2024-05-01T00:00:00.000Z", kind: "error", message: "kept" };
    localStorage.setItem(
      diagnosticsStorageKey,
      JSON.stringify([null, 3, { kind: "error" }, { message: 5 }, valid]),
    );
    expect(readDiagnostics()).toEqual([valid]);
    logDiagnostic("error", "next");
    expect(stored()).toEqual([valid, expect.objectContaining({ message: "next" })]);
  });

  it("swallows a failed write and a failed read", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => logDiagnostic("error", "lost")).not.toThrow();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(readDiagnostics()).toEqual([]);
  });

  it("clears to an empty stored list", () => {
    logDiagnostic("error", "x");
    clearDiagnostics();
    expect(stored()).toEqual([]);
  });
});

describe("diagnostics export", () => {
  it("writes the six fields in order with 2-space indentation, even for an empty log", () => {
    const text = diagnosticsJson();
    const report = JSON.parse(text) as Record<string, unknown>;
    expect(Object.keys(report)).toEqual([
      "app",
      "version",
      "generatedAt",
      "href",
      "userAgent",
      "entries",
    ]);
    expect(report).toMatchObject({
      app: "Quillpad",
      version: "0.2.8",
      href: window.location.href,
      userAgent: navigator.userAgent,
      entries: [],
    });
    expect(text).toContain('\n  "app": "Quillpad",');
  });

  it("carries the stored entries", () => {
    logDiagnostic("rejection", "boom", "stack");
    const report = JSON.parse(diagnosticsJson()) as { entries: unknown[] };
    expect(report.entries).toEqual(readDiagnostics());
  });

  it("names the file from the UTC time and hands name and document to the saver", async () => {
    const now = new Date("2024-05-01T08:30:00.123Z");
    expect(diagnosticsFileName(now)).toBe("quillpad-diagnostics-2024-05-01-08-30-00.json");
    const save = vi.fn((name: string, _content: string) => Promise.resolve(name));
    await expect(exportDiagnostics(save, now)).resolves.toBe(
      "quillpad-diagnostics-2024-05-01-08-30-00.json",
    );
    expect(JSON.parse(save.mock.calls[0]?.[1] as string)).toHaveProperty("app", "Quillpad");
  });
});

describe("global error hooks", () => {
  it("log script errors and unhandled rejections until removed", () => {
    const remove = installErrorHooks();
    const error = new Error("kaputt");
    window.dispatchEvent(new ErrorEvent("error", { message: "Uncaught Error: kaputt", error }));
    window.dispatchEvent(new ErrorEvent("error", { message: "" }));
    const rejection = (reason: unknown) => {
      const event = new Event("unhandledrejection") as PromiseRejectionEvent;
      Object.defineProperty(event, "reason", { value: reason });
      window.dispatchEvent(event);
    };
    rejection(new TypeError("bad type"));
    rejection("plain text");
    rejection(undefined);
    remove();
    window.dispatchEvent(new ErrorEvent("error", { message: "after removal" }));

    const entries = readDiagnostics().map(({ kind, message, detail }) => ({
      kind,
      message,
      detail,
    }));
    expect(entries).toEqual([
      { kind: "error", message: "Uncaught Error: kaputt", detail: error.stack },
      { kind: "error", message: "未知脚本错误", detail: undefined },
      { kind: "rejection", message: "bad type", detail: expect.stringContaining("bad type") },
      { kind: "rejection", message: "plain text", detail: undefined },
      { kind: "rejection", message: "undefined", detail: undefined },
    ]);
  });
});

describe("small helpers", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [5 * 1024 ** 3, "5120.0 MB"],
  ])("formatBytes(%d) is %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it.each([
    ["quillpad-backup-2024-05-01.sqlite3", true],
    ["quillpad-backup-2024-05-01-1714550400000.sqlite3", false],
    ["quillpad-backup-2024-05-01-pre-restore.sqlite3", false],
    ["Quillpad-backup-2024-05-01.sqlite3", false],
    ["quillpad-backup-2024-05-01.sqlite3.bak", false],
  ])("dailyBackupPattern on %s is %s", (name, matches) => {
    expect(dailyBackupPattern.test(name)).toBe(matches);
  });
});
