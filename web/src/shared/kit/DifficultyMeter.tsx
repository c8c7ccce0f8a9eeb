const pips = [1, 2, 3, 4, 5] as const;

/** Five small boxes, the first `value` of them filled. */
export function DifficultyMeter({ value }: { value: number }) {
  const label = `难度 ${value} / 5`;
  return (
    <span className="difficulty-meter" role="img" aria-label={label} title={label}>
      {pips.map((pip) => (
        <span key={pip} className={pip <= value ? "is-on" : undefined} />
      ))}
    </span>
  );
}
