import type { ReactNode } from "react";

export interface ToggleProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: ReactNode;
  description?: ReactNode;
  disabled?: boolean;
  ariaLabel?: string;
}

/** A labelled switch: the label and its description, then a check box drawn as a track. */
export function Toggle({
  checked,
  onChange,
  label,
  description,
  disabled,
  ariaLabel,
}: ToggleProps) {
  return (
    <label className={disabled ? "toggle toggle--disabled" : "toggle"}>
      <span className="toggle__copy">
        <span className="toggle__label">{label}</span>
        {description ? <span className="toggle__desc">{description}</span> : null}
      </span>
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        aria-label={ariaLabel}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="toggle__track" aria-hidden="true">
        <span className="toggle__thumb" />
      </span>
    </label>
  );
}
