import { Button, type ButtonVariant } from "./Button";
import type { IconName } from "./icons";

export interface ConfirmFooterProps {
  /** While the confirmed action runs, both buttons are disabled and the confirm shows `busyLabel`. */
  busy: boolean;
  confirmLabel: string;
  busyLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
  icon?: IconName;
  cancelVariant?: ButtonVariant;
}

/** A confirmation dialog's footer: "取消" and the danger button that confirms. */
export function ConfirmFooter({
  busy,
  confirmLabel,
  busyLabel,
  onConfirm,
  onCancel,
  icon,
  cancelVariant,
}: ConfirmFooterProps) {
  return (
    <>
      <Button variant={cancelVariant} onClick={onCancel} disabled={busy}>
        取消
      </Button>
      <Button variant="danger" icon={icon} onClick={onConfirm} disabled={busy}>
        {busy ? busyLabel : confirmLabel}
      </Button>
    </>
  );
}
