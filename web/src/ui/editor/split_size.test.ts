import { describe, expect, it } from 'vitest';
import { fitSide, SPLIT_HANDLE, SPLIT_MIN } from './split_size';

describe('fitSide keeps both sides of the split usable', () => {
  const { requestWidth, responseWidth } = SPLIT_MIN;
  it.each([
    ['a size with room on both sides stays', 500, 1000, 500],
    ['dragged to the far edge, the other side keeps its minimum', 5000, 1000, 1000 - SPLIT_HANDLE - responseWidth],
    ['dragged past the near edge, this side keeps its minimum', -30, 1000, requestWidth],
    ['a window that shrank squeezes this side, not the other', 600, 700, 700 - SPLIT_HANDLE - responseWidth],
    ['too little room for both: this side keeps its minimum', 600, 500, requestWidth],
    ['fractions from the pointer become whole pixels', 512.6, 1000, 513],
  ])('%s', (_why, wanted, total, expected) => {
    expect(fitSide(wanted, total, requestWidth, responseWidth)).toBe(expected);
  });
});
