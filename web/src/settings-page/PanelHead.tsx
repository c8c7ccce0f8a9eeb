import type { ReactNode } from "react";
import { Toggle, type ToggleProps } from "../shared/kit";

export interface PanelHeadProps {
  eyebrow: string;
  title: string;
  /** What sits at the head's right: counts, icons, buttons. */
  children?: ReactNode;
}

/** A settings panel's head: the English eyebrow over the Chinese title. */
export function PanelHead({ eyebrow, title, children }: PanelHeadProps) {
  return (
    <header className="panel__head">
      <div>
        <p className="eyebrow">{eyebrow}</p>
        <h2>{title}</h2>
      </div>
      {children ? <div className="panel__head-actions">{children}</div> : null}
    </header>
  );
}

export interface SettingRowProps {
  title: string;
  description: ReactNode;
  /** Slider rows put the control under the text. */
  stack?: boolean;
  children: ReactNode;
}

/** One setting: its title and description, then its control. */
export function SettingRow({ title, description, stack, children }: SettingRowProps) {
  return (
    <div className={stack ? "setting-row setting-row--stack" : "setting-row"}>
      <div className="setting-row__head">
        <strong>{title}</strong>
        <p>{description}</p>
      </div>
      {children}
    </div>
  );
}

/** One switch setting: the toggle carries its own label and description. */
export function ToggleRow(props: ToggleProps) {
  return (
    <div className="setting-row">
      <Toggle {...props} />
    </div>
  );
}
