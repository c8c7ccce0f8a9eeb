// Where the retention curve's points fall in its drawing (640 × 200 units, margins 26 and 24).

export const chartWidth = 640;
export const chartHeight = 200;
export const marginX = 26;
export const marginY = 24;
/** The y of retention 0. */
export const baselineY = chartHeight - marginY;

export interface ChartPoint {
  x: number;
  y: number;
}

/** The y of a retention percentage, held to 0..100. */
export function retentionY(retention: number): number {
  const r = Math.min(100, Math.max(0, retention));
  return baselineY - (r / 100) * (chartHeight - 2 * marginY);
}

/** Points spread evenly between the margins; a single point in the middle. */
export function curvePoints(retentions: readonly number[]): ChartPoint[] {
  const n = retentions.length;
  return retentions.map((retention, i) => ({
    x: n === 1 ? chartWidth / 2 : marginX + (i / (n - 1)) * (chartWidth - 2 * marginX),
    y: retentionY(retention),
  }));
}

const at = ({ x, y }: ChartPoint) => `${x.toFixed(1)},${y.toFixed(1)}`;

/** "M" to the first point, then "L" to each further one. */
export function linePath(points: readonly ChartPoint[]): string {
  return points.map((point, i) => `${i === 0 ? "M" : "L"}${at(point)}`).join(" ");
}

/** The line closed down to the baseline; null with fewer than two points. */
export function areaPath(points: readonly ChartPoint[]): string | null {
  if (points.length < 2) return null;
  const first = points[0]!;
  const last = points[points.length - 1]!;
  return `${linePath(points)} L${at({ x: last.x, y: baselineY })} L${at({ x: first.x, y: baselineY })} Z`;
}
