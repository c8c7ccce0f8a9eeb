// The statistics page's drawings: the last seven days as stacked bars, the goal ring, the due
// forecast and the expected retention curve.

import type { CSSProperties } from "react";
import type { DayStats, ForecastDay, RetentionPoint } from "../statistics";
import {
  areaPath,
  chartHeight,
  chartWidth,
  curvePoints,
  linePath,
  marginX,
  retentionY,
} from "./chart-geometry";

const gridPercents = [25, 50, 75, 100];

/** A share in percent; 0 of nothing. */
const share = (part: number, whole: number) => (whole > 0 ? (part / whole) * 100 : 0);

/** The bar height in percent of its rail: at least `floor` when there is something, else 2. */
function barHeight(value: number, scale: number, floor: number): string {
  return `${Math.max(value > 0 ? floor : 2, share(value, scale))}%`;
}

export function WeekBars({ days }: { days: readonly DayStats[] }) {
  const scale = Math.max(1, ...days.map((day) => day.attempts));
  return (
    <div className="bar-chart" role="img" aria-label="最近七天答题量柱状图">
      {days.map((day) => (
        <div className="bar-chart__column" key={day.dayKey}>
          <span className="bar-chart__total">{day.attempts > 0 ? day.attempts : null}</span>
          <div className="bar-chart__rail">
            <div className="bar-chart__bar" style={{ height: barHeight(day.attempts, scale, 8) }}>
              <span
                className="bar-chart__wrong"
                style={{ height: `${share(day.wrong, day.attempts)}%` }}
              />
              <span
                className="bar-chart__correct"
                style={{ height: `${share(day.correct, day.attempts)}%` }}
              />
            </div>
          </div>
          <span className="bar-chart__label">{day.label}</span>
        </div>
      ))}
    </div>
  );
}

export function GoalRing({
  percent,
  attempts,
  goal,
}: {
  percent: number;
  attempts: number;
  goal: number;
}) {
  const style = { "--progress": `${percent}%` } as CSSProperties;
  return (
    <div className="goal-ring" style={style}>
      <div className="goal-ring__inner">
        <strong>{percent}%</strong>
        <span>
          {attempts} / {goal}
        </span>
      </div>
    </div>
  );
}

export function ForecastChart({ days }: { days: readonly ForecastDay[] }) {
  const scale = Math.max(1, ...days.map((day) => day.dueCount));
  return (
    <div className="forecast-chart" role="img" aria-label="未来七天到期单词预测柱状图">
      {days.map((day) => (
        <div className="forecast-chart__column" key={day.dayKey}>
          <span className="forecast-chart__count">{day.dueCount > 0 ? day.dueCount : null}</span>
          <div className="forecast-chart__rail">
            <div
              className="forecast-chart__bar"
              style={{ height: barHeight(day.dueCount, scale, 9) }}
              title={`${day.label}：${day.dueCount} 个到期`}
            />
          </div>
          <span className="forecast-chart__label">{day.label}</span>
        </div>
      ))}
    </div>
  );
}

export function RetentionChart({ curve }: { curve: readonly RetentionPoint[] }) {
  const points = curvePoints(curve.map((point) => point.retention));
  const area = areaPath(points);
  return (
    <>
      <svg
        className="retention-chart"
        viewBox={`0 0 ${chartWidth} ${chartHeight}`}
        preserveAspectRatio="none"
        role="img"
        aria-label="未来七天记忆保持率曲线"
      >
        {gridPercents.map((p) => (
          <line
            key={p}
            className="retention-chart__grid"
            x1={marginX}
            x2={chartWidth - marginX}
            y1={retentionY(p)}
            y2={retentionY(p)}
          />
        ))}
        {area ? <path className="retention-chart__area" d={area} /> : null}
        <path className="retention-chart__line" d={linePath(points)} />
        {points.map((point, i) => (
          <circle
            key={curve[i]!.dayKey}
            className="retention-chart__dot"
            cx={point.x}
            cy={point.y}
            r={3.6}
          />
        ))}
      </svg>
      <ol className="retention-labels">
        {curve.map((point) => (
          <li className="retention-labels__item" key={point.dayKey}>
            <span>{point.label}</span>
            <strong>{point.retention}%</strong>
          </li>
        ))}
      </ol>
    </>
  );
}
