// The two confirmations of the data panel: restoring a backup and resetting all progress.
// Either can be dismissed at any time; a restore or reset already under way still completes.

import type { BackupInfo } from "../shared/gateway";
import { formatBytes } from "../shared/diagnostics/diagnostics-log";
import { ConfirmFooter, Modal } from "../shared/kit";
import { formatDateTime } from "../word-kit/display";

/** The time and size of a backup, as its row and the restore confirmation show them. */
export function backupFacts(backup: BackupInfo): string {
  return `${formatDateTime(backup.createdAt)} · ${formatBytes(backup.size)}`;
}

export interface RestoreDialogProps {
  backup: BackupInfo | null;
  restoring: boolean;
  onConfirm: () => void;
  onClose: () => void;
}

export function RestoreDialog({ backup, restoring, onConfirm, onClose }: RestoreDialogProps) {
  return (
    <Modal
      open={backup !== null}
      title="恢复这份备份？"
      subtitle="当前词库、分组、学习进度与复习日志都会被备份内容覆盖。"
      onClose={onClose}
      footer={
        <ConfirmFooter
          busy={restoring}
          icon="refresh"
          confirmLabel="确认恢复"
          busyLabel="正在恢复…"
          onConfirm={onConfirm}
          onCancel={onClose}
        />
      }
    >
      {backup ? (
        <div className="confirm-body">
          <p className="confirm-word">{backup.fileName}</p>
          <p className="backup-list__meta">{backupFacts(backup)}</p>
          <p>
            恢复前会自动生成一份安全快照；恢复完成后程序会自动重新载入。若当前有未备份的进度，请先取消并点击“立即备份”。
          </p>
        </div>
      ) : null}
    </Modal>
  );
}

export interface ResetDialogProps {
  open: boolean;
  resetting: boolean;
  onConfirm: () => void;
  onClose: () => void;
}

export function ResetDialog({ open, resetting, onConfirm, onClose }: ResetDialogProps) {
  return (
    <Modal
      open={open}
      title="重置全部学习进度？"
      subtitle="单词内容会保留，权重、答题统计与全部复习日志将被清除。"
      onClose={onClose}
      footer={
        <ConfirmFooter
          busy={resetting}
          icon="trash"
          confirmLabel="确认重置"
          busyLabel="正在重置…"
          onConfirm={onConfirm}
          onCancel={onClose}
        />
      }
    >
      <div className="confirm-body">
        <p>重置后所有单词回到初始权重 3.00，复习时间为现在。此操作不可撤销，建议先导出备份。</p>
      </div>
    </Modal>
  );
}
