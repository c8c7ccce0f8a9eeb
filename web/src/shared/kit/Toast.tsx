import { useEffect } from "react";
import { uiStore, type ToastRecord } from "../ui-store";
import { Icon, type IconName } from "./icons";

/** How long a notice stays on screen, counted from its own appearance. */
export const toastLifetimeMs = 4600;

const toneIcons: Record<ToastRecord["tone"], IconName> = {
  error: "x",
  success: "check",
  info: "hint",
};

export function Toast({ toast }: { toast: ToastRecord }) {
  const { id } = toast;

  useEffect(() => {
    const timer = window.setTimeout(() => uiStore.getState().dismissToast(id), toastLifetimeMs);
    return () => window.clearTimeout(timer);
  }, [id]);

  return (
    <div className={`toast toast--${toast.tone}`} role="status">
      <Icon className="toast__icon" name={toneIcons[toast.tone] ?? "hint"} size={16} />
      <span className="toast__message">{toast.message}</span>
      <button
        type="button"
        className="toast__close"
        aria-label="关闭提示"
        onClick={() => uiStore.getState().dismissToast(id)}
      >
        <Icon name="x" size={14} />
      </button>
    </div>
  );
}

export function ToastStack() {
  const toasts = uiStore((state) => state.toasts);
  return (
    <div className="toast-stack" aria-live="polite">
      {toasts.map((toast) => (
        <Toast key={toast.id} toast={toast} />
      ))}
    </div>
  );
}
