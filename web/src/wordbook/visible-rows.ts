// Drawing only the rows of a long list that are in view: the list keeps its full height through
// a spacer before and after the drawn rows, and the rows' height is taken from those drawn.

import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from "react";

export interface VisibleRows {
  start: number;
  end: number;
  /** Heights of the spacers before and after the drawn rows, in pixels. */
  before: number;
  after: number;
}

interface Options {
  /** The element that scrolls the list; the window when absent. */
  scroller?: RefObject<HTMLElement | null>;
  /** The row height assumed until rows have been measured. */
  estimate: number;
  /** Rows drawn beyond each edge of the view. */
  overscan: number;
}

/** Marks a drawn row, so that its height counts in the measurement. */
export const rowMarker = { "data-row": "" } as const;

export function visibleRange(
  count: number,
  rowHeight: number,
  viewFrom: number,
  viewTo: number,
  overscan: number,
): { start: number; end: number } {
  const first = Math.floor(Math.max(0, viewFrom) / rowHeight) - overscan;
  const last = Math.ceil(Math.max(0, viewTo) / rowHeight) + overscan;
  const start = Math.min(Math.max(0, first), count);
  return { start, end: Math.min(count, Math.max(start, last)) };
}

export function useVisibleRows(
  count: number,
  listRef: RefObject<HTMLElement | null>,
  { scroller, estimate, overscan }: Options,
): VisibleRows {
  const rowHeight = useRef(estimate);
  const [range, setRange] = useState(() => visibleRange(count, estimate, 0, 0, overscan));

  const update = useCallback(() => {
    const list = listRef.current;
    if (!list) return;
    const listTop = list.getBoundingClientRect().top;
    const view = scroller?.current?.getBoundingClientRect();
    const viewTop = view ? view.top : 0;
    const viewBottom = view ? view.bottom : window.innerHeight;
    const next = visibleRange(
      count,
      rowHeight.current,
      viewTop - listTop,
      viewBottom - listTop,
      overscan,
    );
    setRange((current) =>
      current.start === next.start && current.end === next.end ? current : next,
    );
  }, [count, listRef, scroller, overscan]);

  // After every draw: take the drawn rows' mean height, and follow the view.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const rows = list.querySelectorAll<HTMLElement>(":scope > [data-row]");
    let total = 0;
    rows.forEach((row) => (total += row.getBoundingClientRect().height));
    if (rows.length > 0 && total > 0) rowHeight.current = total / rows.length;
    update();
  });

  useLayoutEffect(() => {
    let frame = 0;
    const schedule = () => {
      if (frame === 0)
        frame = window.requestAnimationFrame(() => {
          frame = 0;
          update();
        });
    };
    // Capturing on the document also hears the scrolling of any element in it.
    document.addEventListener("scroll", schedule, { capture: true, passive: true });
    window.addEventListener("resize", schedule);
    return () => {
      document.removeEventListener("scroll", schedule, { capture: true });
      window.removeEventListener("resize", schedule);
      window.cancelAnimationFrame(frame);
    };
  }, [update]);

  // The count may have shrunk since the range was taken.
  const end = Math.min(range.end, count);
  const start = Math.min(range.start, end);
  const h = rowHeight.current;
  return { start, end, before: start * h, after: (count - end) * h };
}
