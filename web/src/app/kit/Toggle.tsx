import { useId, type ReactNode } from "react";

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
  const descriptionId = useId();
  const classes = ["toggle"];
  if (checked) classes.push("is-checked");
  if (disabled) classes.push("toggle--disabled");
  return (
    <label className={classes.join(" ")}>
      <span className="toggle__copy">
        <span className="toggle__label">{label}</span>
        {description ? (
          <span className="toggle__desc" id={descriptionId}>
            {description}
          </span>
        ) : null}
      </span>
      <input
        type="checkbox"
        role="switch"
        checked={checked}
        disabled={disabled}
        aria-label={ariaLabel}
        aria-describedby={description ? descriptionId : undefined}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="toggle__track" aria-hidden="true">
        <span className="toggle__thumb" />
      </span>
    </label>
  );
}
