import type { ReactNode } from "react";

export interface StatCardProps {
  label: string;
  value: ReactNode;
  unit: ReactNode;
  note: ReactNode;
}

/** One cell of a stat strip: a label, a large value with its unit, and a note below. */
export function StatCard({ label, value, unit, note }: StatCardProps) {
  return (
    <div className="stat-card">
      <p className="stat-card__label">{label}</p>
      <p className="stat-card__value">
        {value}
        <span className="stat-card__unit">{unit}</span>
      </p>
      <p className="stat-card__note">{note}</p>
    </div>
  );
}

/** Two digits of a rank: 01, 02, … */
export function rankText(index: number): string {
  return String(index + 1).padStart(2, "0");
}

/** A term list of figures: one label and its value a row, in the order given. */
export function FigureRows({
  className,
  rows,
}: {
  className: string;
  rows: readonly (readonly [string, ReactNode])[];
}) {
  return (
    <dl className={className}>
      {rows.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}
