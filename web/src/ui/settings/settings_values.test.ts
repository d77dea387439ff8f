import { describe, expect, it } from 'vitest';
import {
  cacheFigures,
  cachedCountText,
  fontChoice,
  MB,
  redirectsFromEntry,
  sliderFromWidth,
  timeoutFromEntry,
  widthFromSlider,
} from './settings_values';

describe('settings values', () => {
  it('places the width slider at tenths of the stored width and stores ten times its value', () => {
    expect(sliderFromWidth(300)).toBe(30);
    expect(sliderFromWidth(247)).toBe(25);
    expect(widthFromSlider(25)).toBe(250);
  });

  it.each([
    [12, 'small'],
    [10, 'small'],
    [13, 'medium'],
    [14, 'medium'],
    [15, 'medium'],
    [16, 'large'],
    [20, 'large'],
  ] as const)('shows font size %d as %s', (size, choice) => {
    expect(fontChoice(size)).toBe(choice);
  });

  it.each([
    ['not a number', 'abc', 10],
    ['zero', 0, 10],
    ['empty', null, 10],
    ['in range', 5, 5],
    ['above the range', 99, 50],
  ])('reads a Max Redirects entry that is %s', (_label, entry, stored) => {
    expect(redirectsFromEntry(entry)).toBe(stored);
  });

  it('stores an empty timeout as no limit', () => {
    expect(timeoutFromEntry(null)).toBe(0);
    expect(timeoutFromEntry(30_000)).toBe(30_000);
  });

  it.each([
    [7 * MB, 10 * MB, 'normal', 70],
    [8 * MB, 10 * MB, 'almostFull', 80],
    [10 * MB, 10 * MB, 'full', 100],
    [12 * MB, 10 * MB, 'full', 100],
    [0, 0, 'normal', 0],
  ] as const)('judges %d bytes of a %d byte cache as %s', (used, limit, level, percent) => {
    const figures = cacheFigures(used, limit);
    expect(figures.level).toBe(level);
    expect(figures.percent).toBe(percent);
  });

  it('says "response" for exactly one cached body', () => {
    expect(cachedCountText(1, 10)).toBe('1 response cached (max 10)');
    expect(cachedCountText(0, 10)).toBe('0 responses cached (max 10)');
  });
});
