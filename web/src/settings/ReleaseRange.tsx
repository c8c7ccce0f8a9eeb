import type { ReleaseSlider } from "./release-slider";

export interface ReleaseRangeProps {
  slider: ReleaseSlider;
  /** The accessible name of the range. */
  label: string;
  /** The pending value as the row shows it beside the range. */
  shown: string;
  min?: number;
  max?: number;
  disabled?: boolean;
}

/** A release slider's range in 0.05 steps, with its pending value shown before it. */
export function ReleaseRange({
  slider,
  label,
  shown,
  min = 0,
  max = 1,
  disabled,
}: ReleaseRangeProps) {
  return (
    <>
      <span className="volume-value">{shown}</span>
      <input
        className="range"
        type="range"
        min={min}
        max={max}
        step={0.05}
        aria-label={label}
        disabled={disabled}
        {...slider}
      />
    </>
  );
}
