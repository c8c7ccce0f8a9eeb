export { Icon, iconNames, iconPaths, type IconName, type IconProps } from "./icons";
export { Modal, type ModalProps } from "./Modal";
export { Toast, ToastStack, toastLifetimeMs } from "./Toast";
export { Button, type ButtonProps, type ButtonSize, type ButtonVariant } from "./Button";
export { EmptyState, LoadingState, type EmptyStateProps } from "./placeholders";
export { Toggle, type ToggleProps } from "./Toggle";
export { DifficultyMeter } from "./DifficultyMeter";
export { ConfirmFooter, type ConfirmFooterProps } from "./ConfirmFooter";
export { InlineError } from "./InlineError";
