import { useId, type ReactNode } from "react";

export interface ToggleProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: ReactNode;
  description?: ReactNode;
  disabled?: boolean;
  /** The switch's accessible name when it should differ from the shown label. */
  ariaLabel?: string;
}

/** A labelled switch: the label and description, then a check box drawn as a track. */
export function Toggle({
  checked,
  onChange,
  label,
  description,
  disabled,
  ariaLabel,
}: ToggleProps) {
  const labelId = useId();
  const descriptionId = useId();
  const classes = ["toggle", checked ? "is-checked" : "", disabled ? "toggle--disabled" : ""];
  return (
    <label className={classes.filter(Boolean).join(" ")}>
      <span className="toggle__copy">
        <span className="toggle__label" id={labelId}>
          {label}
        </span>
        {description ? (
          <span className="toggle__desc" id={descriptionId}>
            {description}
          </span>
        ) : null}
      </span>
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        aria-label={ariaLabel}
        aria-labelledby={ariaLabel ? undefined : labelId}
        aria-describedby={description ? descriptionId : undefined}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="toggle__track" aria-hidden="true">
        <span className="toggle__thumb" />
      </span>
    </label>
  );
}
