import { describe, expect, it } from 'vitest';
import { folderName, syncTimeText } from './sync_time';

const NOW = Date.UTC(2026, 0, 10, 12, 0, 0);
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;

describe('syncTimeText', () => {
  it.each([
    ['never synced', null, 'Never'],
    ['a moment ago', NOW - 59 * SECOND, 'Just now'],
    ['a minute ago, at the boundary', NOW - 60 * SECOND, '1m ago'],
    ['just under an hour', NOW - 59 * MINUTE - 59 * SECOND, '59m ago'],
    ['an hour, at the boundary', NOW - HOUR, '1h ago'],
    ['just under a day', NOW - 23 * HOUR - 59 * MINUTE, '23h ago'],
  ])('%s', (_name, time, text) => {
    expect(syncTimeText(time, NOW)).toBe(text);
  });

  it('shows the date from a day on', () => {
    const time = NOW - 24 * HOUR;
    expect(syncTimeText(time, NOW)).toBe(new Date(time).toLocaleDateString());
  });
});

describe('folderName', () => {
  it.each([
    ['/home/ana/api', 'api'],
    ['/home/ana/api/', 'api'],
    ['C:\\work\\api', 'api'],
    ['/', '/'],
  ])('%s', (path, name) => {
    expect(folderName(path)).toBe(name);
  });
});
