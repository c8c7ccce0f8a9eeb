// The figures the desktop benchmarks print: quantiles of samples in milliseconds, one line a figure.

/** The `q` quantile of `values`, interpolated between the two nearest samples. */
export function quantile(values, q) {
  const s = [...values].sort((a, b) => a - b);
  const at = (s.length - 1) * q;
  const low = Math.floor(at);
  return s[low] + (s[Math.ceil(at)] - s[low]) * (at - low);
}

export const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;

/**
 * Prints one figure: `label` padded to `width`, the median, the 90th percentile (unless `p90` is
 * false), the least and the greatest sample, and with `count` the number of samples.
 */
export function printFigures(label, values, { width, p90 = true, count = false }) {
  console.log(
    `${label.padEnd(width)} median ${ms(quantile(values, 0.5))}` +
      (p90 ? `   p90 ${ms(quantile(values, 0.9))}` : "") +
      `   min ${ms(Math.min(...values))}   max ${ms(Math.max(...values))}` +
      (count ? `   (n=${values.length})` : ""),
  );
}
