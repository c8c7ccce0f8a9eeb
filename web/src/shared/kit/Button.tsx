import { forwardRef, type ButtonHTMLAttributes } from "react";
import { Icon, type IconName } from "./icons";

export type ButtonVariant = "primary" | "secondary" | "danger" | "ghost" | "row";
export type ButtonSize = "sm" | "md" | "lg";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  icon?: IconName;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "secondary", size = "md", icon, className = "", type = "button", children, ...rest },
  ref,
) {
  const classes = ["btn", `btn--${variant}`, `btn--${size}`, className].join(" ").trim();
  return (
    <button ref={ref} type={type} className={classes} {...rest}>
      {icon ? (
        <span className="btn__icon">
          <Icon name={icon} size={16} />
        </span>
      ) : null}
      {children != null ? <span>{children}</span> : null}
    </button>
  );
});
