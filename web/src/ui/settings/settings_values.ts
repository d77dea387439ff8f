// How the settings controls read and write the stored values.

export const MB = 1024 * 1024;

/** The Sidebar Width slider runs 20..40 and stands for tenths of the stored pixels. */
export function sliderFromWidth(width: number | undefined): number {
  return Math.round((width ?? 300) / 10);
}

export function widthFromSlider(value: number): number {
  return value * 10;
}

export type FontChoice = 'small' | 'medium' | 'large';

export const FONT_SIZES: Record<FontChoice, number> = { small: 12, medium: 14, large: 16 };

export function fontChoice(size: number | undefined): FontChoice {
  const value = size ?? 14;
  if (value <= 12) return 'small';
  if (value >= 16) return 'large';
  return 'medium';
}

/** A Max Redirects entry: 1..50, and anything that is not such a number falls back to 10. */
export function redirectsFromEntry(entry: unknown): number {
  const value = typeof entry === 'number' ? entry : Number(entry);
  if (!Number.isFinite(value) || value < 1) return 10;
  return Math.min(50, Math.round(value));
}

/** An empty Request Timeout field stores 0 (no limit). */
export function timeoutFromEntry(entry: number | null | undefined): number {
  if (entry == null || !Number.isFinite(entry) || entry < 0) return 0;
  return Math.min(600_000, Math.round(entry));
}

export type CacheLevel = 'normal' | 'almostFull' | 'full';

export interface CacheFigures {
  usedMb: number;
  limitMb: number;
  percent: number;
  level: CacheLevel;
}

export function cacheFigures(currentBytes: number, maxBytes: number): CacheFigures {
  const usedMb = currentBytes / MB;
  const limitMb = maxBytes / MB;
  const ratio = limitMb > 0 ? usedMb / limitMb : 0;
  const level: CacheLevel = limitMb > 0 && ratio >= 1 ? 'full' : ratio >= 0.8 ? 'almostFull' : 'normal';
  return { usedMb, limitMb, percent: Math.min(100, Math.round(ratio * 100)), level };
}

export function cachedCountText(count: number, max: number): string {
  return `${count} response${count === 1 ? '' : 's'} cached (max ${max})`;
}

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < MB) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / MB).toFixed(2)} MB`;
}
