import { describe, expect, it } from 'vitest';
import { durationColor, formatHistorySize, formatResponseSize, maskApiKey, statusColor } from './format';

describe('sizes', () => {
  it.each([
    [0, '0 B', '0B'],
    [1024, '1024 B', '1024B'],
    [1025, '1.00 KB', '1.0KB'],
    [1536, '1.50 KB', '1.5KB'],
    [1048576, '1024.00 KB', '1024.0KB'],
    [1048577, '1.00 MB', '1.0MB'],
    [15 * 1048576, '15.00 MB', '15.0MB'],
  ])('%i bytes reads %s in the viewer and %s in history', (bytes, viewer, history) => {
    expect(formatResponseSize(bytes)).toBe(viewer);
    expect(formatHistorySize(bytes)).toBe(history);
  });
});

describe('colours', () => {
  it.each([
    [200, 'green'],
    [299, 'green'],
    [301, 'blue'],
    [404, 'orange'],
    [503, 'red'],
    [0, 'default'],
    [null, 'default'],
    [600, 'default'],
  ])('status %s is %s', (status, colour) => {
    expect(statusColor(status)).toBe(colour);
  });

  it.each([
    [1000, 'green'],
    [1001, 'orange'],
    [3000, 'orange'],
    [3001, 'red'],
  ])('%i ms is %s', (ms, colour) => {
    expect(durationColor(ms)).toBe(colour);
  });
});

describe('maskApiKey', () => {
  const b = (n: number) => '•'.repeat(n);
  it.each([
    ['short values stay readable', 'abcdefgh', 'abcdefgh'],
    ['a 40-character token keeps 8 in front and 4 behind', 'A'.repeat(8) + 'x'.repeat(28) + 'WXYZ', 'AAAAAAAA' + b(28) + 'WXYZ'],
    ['30% of a short value is the head', 'abcdefghijklmnop', 'abcd' + b(8) + 'mnop'],
    ['too little hidden: first 8 and bullets', 'abcdefghij', 'abcdefgh' + b(2)],
    ['vendor secret keys keep their prefix and a little more', 'sk-abcdefghijklmnop', 'sk-abcd' + b(12)],
    ['vendor publishable keys too', 'pk-live1234567', 'pk-live' + b(7)],
    ['the own token form keeps two parts', 'kestrine_live_abcdefghijklmnopqrstuvwx', 'kestrine_live_' + b(32)],
    ['the own prefix without a third part is masked like any value', 'kestrine_abcdefghijkl', 'kestri' + b(11) + 'ijkl'],
  ])('%s', (_why, value, shown) => {
    expect(maskApiKey(value)).toBe(shown);
  });
});

