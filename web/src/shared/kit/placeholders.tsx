import type { ReactNode } from "react";
import { Icon, type IconName } from "./icons";

export interface EmptyStateProps {
  icon?: IconName;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
}

/** The placeholder of an empty list. */
export function EmptyState({ icon = "book", title, description, children }: EmptyStateProps) {
  return (
    <div className="empty-state">
      <div className="empty-state__seal">
        <Icon name={icon} size={28} />
      </div>
      <h3>{title}</h3>
      {description ? <p>{description}</p> : null}
      {children ? <div className="empty-state__actions">{children}</div> : null}
    </div>
  );
}

/** The placeholder shown while data loads. */
export function LoadingState({ label = "正在整理纸张…" }: { label?: ReactNode }) {
  return (
    <div className="loading-state" role="status">
      <div className="loading-state__roller" aria-hidden="true">
        <span />
        <span />
        <span />
      </div>
      <span>{label}</span>
    </div>
  );
}
