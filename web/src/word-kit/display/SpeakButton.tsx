// The small button that speaks a word or sentence, shown only while speaking is possible.

import { Icon } from "../../shared/kit";
import { useSettingsStore } from "../../settings/settings-store";
import { speechService } from "../../sound/speech-service";
import { useSpeechAvailable } from "./speech-hooks";

export type SpeakButtonVariant = "chip" | "row";

export interface SpeakButtonProps {
  text: string;
  variant?: SpeakButtonVariant;
  showLabel?: boolean;
  label?: string;
  ariaLabel?: string;
}

export function SpeakButton({
  text,
  variant = "chip",
  showLabel = false,
  label,
  ariaLabel,
}: SpeakButtonProps) {
  const pronunciationEnabled = useSettingsStore((state) => state.settings.pronunciationEnabled);
  const available = useSpeechAvailable();
  if (!pronunciationEnabled || !available || text.trim() === "") return null;

  const classes = ["speak-btn", `speak-btn--${variant}`];
  if (!showLabel) classes.push("speak-btn--icon");
  const name = ariaLabel ?? `朗读 ${text}`;
  return (
    <button
      type="button"
      className={classes.join(" ")}
      aria-label={name}
      title={name}
      onClick={() => void speechService.speak(text)}
    >
      <Icon name="sound" size={14} />
      {showLabel ? <span>{label ?? "朗读"}</span> : null}
    </button>
  );
}
