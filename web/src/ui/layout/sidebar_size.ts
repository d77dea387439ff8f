export const SIDEBAR_MIN = 60;
export const SIDEBAR_MAX = 600;
export const SIDEBAR_DEFAULT = 300;

/** The sidebar follows the pointer but never narrower than the rail nor wider than 600 px. */
export function clampSidebarWidth(x: number): number {
  return Math.min(SIDEBAR_MAX, Math.max(SIDEBAR_MIN, Math.round(x)));
}
