/** The divider between the request and the response sides. */
export const SPLIT_HANDLE = 4;

/**
 * The narrowest each side may get beside the other. The request side needs its URL bar on one
 * line with every button down to its icon; the response side its header and tab row.
 */
export const SPLIT_MIN = {
  requestWidth: 400,
  responseWidth: 240,
  requestHeight: 200,
  responseHeight: 100,
} as const;

/**
 * A side's size within a split `total` pixels long: the size asked for, but never under `min`
 * and never so big that the other side gets under `otherMin`. The split is measured, not the
 * window, so the sidebar's width (dragged, folded or not) counts. When both minimums do not
 * fit, this side keeps its own and the split scrolls.
 */
export function fitSide(wanted: number, total: number, min: number, otherMin: number): number {
  return Math.round(Math.max(min, Math.min(wanted, total - SPLIT_HANDLE - otherMin)));
}
