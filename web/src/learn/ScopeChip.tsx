import { Icon } from "../shared/kit";
import { scopeState } from "./reader";

export interface ScopeChipProps {
  label: string;
  selected: number;
  total: number;
  toggle: () => void;
  disabled?: boolean;
}

/** One group's share of the study scope, as a pressable chip. */
export function ScopeChip({ label, selected, total, toggle, disabled }: ScopeChipProps) {
  const state = scopeState(selected, total);
  return (
    <button
      type="button"
      className={`scope-chip is-${state}`}
      aria-pressed={state === "all"}
      aria-label={`${label} 学习范围，已选 ${selected} / ${total}`}
      disabled={disabled || total === 0}
      onClick={toggle}
    >
      <span className="scope-chip__mark" aria-hidden="true">
        {state === "all" ? <Icon name="check" size={12} /> : null}
      </span>
      <span>{label}</span>
      <span className="scope-chip__count">
        {selected}/{total}
      </span>
    </button>
  );
}
