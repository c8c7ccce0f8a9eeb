/**
 * The page's own error log, kept in local storage so that a learner facing a
 * blank screen or a crash can export it without any network. It holds error
 * messages, stacks and the environment only — never words, reviews or keys.
 */

import { gateway } from "../gateway";

export type DiagnosticKind = "boot" | "react" | "error" | "rejection";

export interface DiagnosticEntry {
  at: string;
  kind: string;
  message: string;
  detail?: string;
}

export const diagnosticsStorageKey = "quillpad.diagnostics.v1";
export const maxDiagnosticEntries = 200;
export const maxMessageLength = 2000;
export const maxDetailLength = 8000;

export const appName = "Quillpad";
export const appVersion = "0.2.8";

/** Tells the day's automatic backup names from manual and safety copies. */
export const dailyBackupPattern = /^quillpad-backup-\d{4}-\d{2}-\d{2}\.sqlite3$/;

function inBrowserWindow(): boolean {
  return typeof window !== "undefined";
}

function isEntry(value: unknown): value is DiagnosticEntry {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as { message?: unknown }).message === "string"
  );
}

/** The stored entries, oldest first; unreadable storage reads as an empty log. */
export function readDiagnostics(): DiagnosticEntry[] {
  try {
    const text = window.localStorage.getItem(diagnosticsStorageKey);
    if (text === null) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
  } catch {
    return [];
  }
}

function writeDiagnostics(entries: DiagnosticEntry[]): void {
  try {
    window.localStorage.setItem(
      diagnosticsStorageKey,
      JSON.stringify(entries.slice(-maxDiagnosticEntries)),
    );
  } catch {
    // Storage full or unavailable: the entry is lost, and nothing is reported.
  }
}

export function logDiagnostic(kind: DiagnosticKind, message: string, detail?: string): void {
  if (!inBrowserWindow()) return;
  const entry: DiagnosticEntry = {
    at: new Date().toISOString(),
    kind,
    message: message.slice(0, maxMessageLength),
  };
  if (typeof detail === "string" && detail !== "") {
    entry.detail = detail.slice(0, maxDetailLength);
  }
  writeDiagnostics([...readDiagnostics(), entry]);
}

export function clearDiagnostics(): void {
  if (!inBrowserWindow()) return;
  writeDiagnostics([]);
}

/** The export document: app facts, the environment and the stored entries. */
export function diagnosticsJson(): string {
  const report = {
    app: appName,
    version: appVersion,
    generatedAt: new Date().toISOString(),
    href: inBrowserWindow() ? window.location.href : "",
    userAgent: typeof navigator !== "undefined" ? (navigator.userAgent ?? "") : "",
    entries: readDiagnostics(),
  };
  return JSON.stringify(report, null, 2);
}

/** "quillpad-diagnostics-YYYY-MM-DD-HH-MM-SS.json" in UTC. */
export function diagnosticsFileName(now: Date = new Date()): string {
  return `quillpad-diagnostics-${now.toISOString().slice(0, 19).replace(/[:T]/g, "-")}.json`;
}

/**
 * Hands the export document to a file saver (the gateway's `saveJsonFile`)
 * under the export file name, answering whatever the saver answers.
 */
export function exportDiagnostics<T>(
  save: (defaultName: string, content: string) => Promise<T>,
  now: Date = new Date(),
): Promise<T> {
  return save(diagnosticsFileName(now), diagnosticsJson());
}

/** Saves the export document through the gateway's file dialog, answering what the save answers. */
export function saveDiagnostics(): Promise<string | null> {
  return exportDiagnostics((name, content) => gateway.saveJsonFile(name, content));
}

function reasonText(reason: unknown): string {
  try {
    return String(reason);
  } catch {
    return Object.prototype.toString.call(reason);
  }
}

/** Logs every uncaught script error and unhandled rejection; answers the remover. */
export function installErrorHooks(): () => void {
  if (!inBrowserWindow()) return () => {};

  const onError = (event: ErrorEvent) => {
    const error: unknown = event.error;
    logDiagnostic(
      "error",
      event.message || "未知脚本错误",
      error instanceof Error ? error.stack : undefined,
    );
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    const reason: unknown = event.reason;
    if (reason instanceof Error) {
      logDiagnostic("rejection", reason.message, reason.stack);
    } else {
      logDiagnostic("rejection", reasonText(reason));
    }
  };

  window.addEventListener("error", onError);
  window.addEventListener("unhandledrejection", onRejection);
  return () => {
    window.removeEventListener("error", onError);
    window.removeEventListener("unhandledrejection", onRejection);
  };
}

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
}
