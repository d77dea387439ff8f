/**
 * Runs `work` once the frame after now has been drawn. For what the user does not need to see
 * in that frame (telling the host about a selection), so the change they do see is not held up.
 */
export function afterPaint(work: () => void): void {
  requestAnimationFrame(() => setTimeout(work, 0));
}
