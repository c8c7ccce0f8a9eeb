// The data panel: where the database lives, the backup snapshots, and the data actions with
// their dialogs (import options and report, restore and reset confirmations).

import { useReducer, useRef, useState } from "react";
import {
  clearDiagnostics,
  dailyBackupPattern,
  readDiagnostics,
} from "../shared/diagnostics/diagnostics-log";
import type { BackupInfo } from "../shared/gateway";
import { Button, Icon } from "../shared/kit";
import { uiStore } from "../shared/ui-store";
import { wordBookStore, useWordBookStore } from "../wordbook/wordbook-store";
import { practiceStore } from "../practice/session-store";
import type { FileImportResult } from "../wordbook/file-import";
import { statsStore } from "../stats";
import { importSummary } from "../wordbook/import-batch";
import {
  ImportOptionsDialog,
  ImportReport,
  settingsReportSubtitle,
} from "../wordbook/import-dialogs";
import { archiveStore, pageReloader, reloadAfterRestoreMs, useArchiveStore } from "./archive-store";
import { backupFacts, ResetDialog, RestoreDialog } from "./BackupDialogs";
import { notify, notifyFailure } from "./notify";
import { PanelHead } from "./PanelHead";

export const backupListFailed = "备份列表读取失败";

/** Reloads the backup list; a failure is reported and the old list stays. */
export function reloadBackups(): Promise<void> {
  return archiveStore
    .getState()
    .loadBackups()
    .catch((error: unknown) => notifyFailure(error, backupListFailed));
}

function backupKind(fileName: string): string {
  return dailyBackupPattern.test(fileName) ? "自动 · " : "手动 · ";
}

async function copyText(text: string): Promise<void> {
  if (!navigator.clipboard) throw new Error("clipboard unavailable");
  await navigator.clipboard.writeText(text);
}

function DatabasePath() {
  const databasePath = uiStore((state) => state.databasePath);
  const copy = async () => {
    try {
      await copyText(databasePath);
      notify("数据库路径已复制");
    } catch {
      notify("复制失败，请手动选择路径", "error");
    }
  };
  return (
    <div className="db-path">
      <span className="db-path__label">数据库位置</span>
      <code>{databasePath || "读取中…"}</code>
      <button
        type="button"
        className="icon-btn"
        title="复制路径"
        aria-label="复制数据库路径"
        onClick={() => void copy()}
      >
        <Icon name="copy" size={16} />
      </button>
    </div>
  );
}

function BackupBlock({ onChoose }: { onChoose: (backup: BackupInfo) => void }) {
  const { backups, backupDir, backingUp } = useArchiveStore();

  const backupNow = async () => {
    let made: BackupInfo | null;
    try {
      made = await archiveStore.getState().backupNow();
    } catch (error) {
      notifyFailure(error, "备份失败");
      return;
    }
    if (made === null) return;
    await reloadBackups();
    notify(`已生成备份：${made.fileName}`);
  };

  return (
    <div className="backup-block">
      <div className="backup-block__head">
        <div>
          <strong>本地备份快照</strong>
          <p className="backup-block__desc">
            每天首次启动自动保存一份快照，仅保留最近 12 份每日备份；手动备份不会被自动清理。
          </p>
        </div>
        <Button size="sm" icon="folder" onClick={() => void backupNow()} disabled={backingUp}>
          {backingUp ? "正在备份…" : "立即备份"}
        </Button>
      </div>
      {backupDir ? (
        <p className="backup-block__dir">
          备份目录：<code>{backupDir}</code>
        </p>
      ) : null}
      {backups.length === 0 ? (
        <p className="panel__empty">还没有备份快照，点击“立即备份”生成第一份。</p>
      ) : (
        <ul className="backup-list">
          {backups.map((backup) => (
            <li key={backup.fileName}>
              <div>
                <strong>{backup.fileName}</strong>
                <p className="backup-list__meta">
                  {backupKind(backup.fileName)}
                  {backupFacts(backup)}
                </p>
              </div>
              <Button size="sm" icon="refresh" onClick={() => onChoose(backup)}>
                恢复
              </Button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

const dataNotes: ReadonlyArray<[string, string]> = [
  [
    "导出",
    "包含词条、权重、复习间隔、答题次数、标记与下次复习时间。导入带进度字段的备份时会覆盖同名单词的学习状态。",
  ],
  [
    "自动备份",
    "保存在数据库旁的 backups 目录，每日一份；恢复前还会额外生成安全快照。JSON 导出适合跨设备迁移。",
  ],
  [
    "初始词库",
    "位于 public/seed_words.json。替换该文件后重新构建，可让全新安装使用你的词表；“恢复初始词库”只补入缺失词条，不重置已有进度。",
  ],
  [
    "诊断日志",
    "只记录界面错误与技术环境（版本、浏览器内核、错误堆栈），不包含单词内容、学习记录或 API Key。遇到闪退或白屏时，导出日志有助于定位问题。",
  ],
];

export function ArchivePanel() {
  const words = useWordBookStore((state) => state.words);
  const { restoring, resetting } = useArchiveStore();
  const fileInput = useRef<HTMLInputElement>(null);
  const [pendingFile, setPendingFile] = useState<File | null>(null);
  const [importResult, setImportResult] = useState<FileImportResult | null>(null);
  const [restoreCandidate, setRestoreCandidate] = useState<BackupInfo | null>(null);
  const [resetOpen, setResetOpen] = useState(false);
  // Clearing the log draws the panel again, so that its button reads the empty log.
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  const diagnosticsEmpty = readDiagnostics().length === 0;

  const exportAll = async () => {
    try {
      const path = await wordBookStore.getState().exportFile();
      if (path) notify(`已导出：${path}`);
    } catch (error) {
      notifyFailure(error, "导出失败");
    }
  };

  const importChosen = async (file: File, groupName: string | null) => {
    const result = await wordBookStore
      .getState()
      .importFile(file, groupName === null ? {} : { groupName });
    setPendingFile(null);
    setImportResult(result);
    void statsStore.getState().refresh();
    const group = result.group ? `，已创建分组「${result.group.name}」` : "";
    notify(importSummary(result) + group, result.issues.length > 0 ? "info" : "success");
  };

  const restoreSeed = async () => {
    try {
      const result = await wordBookStore.getState().restoreSeed();
      void statsStore.getState().refresh();
      notify(`初始词库已补入：新增 ${result.inserted} 个，已有 ${result.skipped} 个`);
    } catch (error) {
      notifyFailure(error, "恢复初始词库失败");
    }
  };

  const confirmRestore = async () => {
    if (!restoreCandidate) return;
    try {
      const safety = await archiveStore.getState().restore(restoreCandidate.fileName);
      if (safety === null) return;
      setRestoreCandidate(null);
      notify(`已恢复备份，安全快照：${safety.fileName}`);
      // Every store starts afresh from the restored database when the page boots again.
      window.setTimeout(() => pageReloader.reload(), reloadAfterRestoreMs);
    } catch (error) {
      notifyFailure(error, "恢复备份失败");
    }
  };

  const confirmReset = async () => {
    try {
      const done = await archiveStore.getState().resetProgress(async () => {
        practiceStore.getState().reset();
        await wordBookStore.getState().load();
        await statsStore.getState().refresh();
      });
      if (!done) return;
      setResetOpen(false);
      notify("学习进度已重置，词条内容保留");
    } catch (error) {
      notifyFailure(error, "重置失败");
    }
  };

  const exportDiagnostics = async () => {
    try {
      const path = await archiveStore.getState().saveDiagnostics();
      if (path) notify(`诊断日志已导出：${path}`);
    } catch (error) {
      notifyFailure(error, "诊断日志导出失败");
    }
  };

  return (
    <section className="panel settings-panel settings-panel--wide">
      <PanelHead eyebrow="ARCHIVE" title="数据与备份">
        <span className="panel__count">{words.length} 词条</span>
      </PanelHead>

      <DatabasePath />
      <BackupBlock onChoose={setRestoreCandidate} />

      <div className="data-actions">
        <Button icon="download" onClick={() => void exportAll()} disabled={words.length === 0}>
          导出全部数据
        </Button>
        <Button icon="upload" onClick={() => fileInput.current?.click()}>
          导入 JSON
        </Button>
        <Button icon="refresh" onClick={() => void restoreSeed()}>
          恢复初始词库
        </Button>
        <Button variant="danger" icon="trash" onClick={() => setResetOpen(true)}>
          重置学习进度
        </Button>
        <Button icon="download" onClick={() => void exportDiagnostics()}>
          导出诊断日志
        </Button>
        <Button
          icon="x"
          disabled={diagnosticsEmpty}
          onClick={() => {
            clearDiagnostics();
            notify("诊断日志已清空");
            redraw();
          }}
        >
          清空诊断日志
        </Button>
        <input
          ref={fileInput}
          type="file"
          accept="application/json,.json"
          hidden
          aria-label="选择 JSON 文件"
          onChange={(event) => {
            const file = event.target.files?.[0] ?? null;
            // Cleared, so that choosing the same file again still counts as a choice.
            event.target.value = "";
            if (file) setPendingFile(file);
          }}
        />
      </div>

      <div className="data-notes">
        {dataNotes.map(([lead, text]) => (
          <p key={lead}>
            <strong>{lead}</strong>
            {text}
          </p>
        ))}
      </div>

      {pendingFile ? (
        <ImportOptionsDialog
          file={pendingFile}
          onClose={() => setPendingFile(null)}
          onImport={(groupName) => importChosen(pendingFile, groupName)}
        />
      ) : null}
      {importResult ? (
        <ImportReport
          result={importResult}
          subtitle={settingsReportSubtitle}
          onClose={() => setImportResult(null)}
        />
      ) : null}
      <RestoreDialog
        backup={restoreCandidate}
        restoring={restoring}
        onConfirm={() => void confirmRestore()}
        onClose={() => setRestoreCandidate(null)}
      />
      <ResetDialog
        open={resetOpen}
        resetting={resetting}
        onConfirm={() => void confirmReset()}
        onClose={() => setResetOpen(false)}
      />
    </section>
  );
}
