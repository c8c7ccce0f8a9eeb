// A slider bound to a numeric setting: moving it changes only a pending value (with a live
// preview), and releasing it (pointer up, key up, leaving it) saves once, and only when the
// pending value is at least 0.001 away from the stored one.

import { useEffect, useState, type ChangeEvent } from "react";

export const sliderSaveTolerance = 0.001;

/** Whether a released slider's value is worth writing. */
export function sliderChanged(pending: number, stored: number): boolean {
  return Math.abs(pending - stored) >= sliderSaveTolerance;
}

export interface ReleaseSlider {
  value: number;
  onChange: (event: ChangeEvent<HTMLInputElement>) => void;
  onPointerUp: () => void;
  onKeyUp: () => void;
  onBlur: () => void;
}

/**
 * The pending value follows the stored one whenever that changes (after a save, a rolled-back
 * save, or a change made elsewhere).
 */
export function useReleaseSlider(
  stored: number,
  preview: (value: number) => void,
  save: (value: number) => void,
): ReleaseSlider {
  const [pending, setPending] = useState(stored);

  useEffect(() => {
    setPending(stored);
  }, [stored]);

  const release = () => {
    if (sliderChanged(pending, stored)) save(pending);
  };

  return {
    value: pending,
    onChange: (event) => {
      const value = Number(event.target.value);
      setPending(value);
      preview(value);
    },
    onPointerUp: release,
    onKeyUp: release,
    onBlur: release,
  };
}
