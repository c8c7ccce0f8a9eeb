import type { ReactNode } from "react";
import { ConfirmFooter, Modal } from "../shared/kit";

export interface DeleteDialogProps {
  title: string;
  subtitle: string;
  /** While the deletion runs the dialog stays open: closing is refused and both buttons wait. */
  busy: boolean;
  onConfirm: () => void;
  onClose: () => void;
  /** What is about to go, shown in the dialog's body. */
  children: ReactNode;
}

/** The word book's confirmation before a deletion: "取消" and "确认删除". */
export function DeleteDialog({
  title,
  subtitle,
  busy,
  onConfirm,
  onClose,
  children,
}: DeleteDialogProps) {
  return (
    <Modal
      open
      title={title}
      subtitle={subtitle}
      onClose={() => {
        if (!busy) onClose();
      }}
      footer={
        <ConfirmFooter
          busy={busy}
          cancelVariant="ghost"
          confirmLabel="确认删除"
          busyLabel="正在删除…"
          onConfirm={onConfirm}
          onCancel={onClose}
        />
      }
    >
      <div className="confirm-body">{children}</div>
    </Modal>
  );
}
