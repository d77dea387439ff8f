import { describe, expect, it } from 'vitest';
import { commitsOnPaste, extractionNotice, queryPieceCount, splitPlaceholders } from './url_text';

describe('query extraction notice and paste', () => {
  it.each([
    ['/users?page=2&limit=10', true, 2],
    ['/users?a&&b=#frag&c', true, 2],
    ['/users?', true, 0],
    ['/users#frag?a=1', true, 0],
    ['{{base}}/users?page=2', false, 1],
    ['curl https://x.test/?a=1', false, 1],
    ['http://x.test/users', false, 0],
  ])('%s: committed on paste %s, %i pieces', (text, pasteCommits, count) => {
    expect(commitsOnPaste(text)).toBe(pasteCommits);
    expect(queryPieceCount(text)).toBe(count);
  });

  it('words the notice by count', () => {
    expect(extractionNotice(1)).toBe('Extracted 1 query param to Params tab');
    expect(extractionNotice(2)).toBe('Extracted 2 query params to Params tab');
  });
});

describe('splitPlaceholders', () => {
  it('finds each placeholder between the plain parts', () => {
    expect(splitPlaceholders('{{base}}/u/{{ id }}?x={y}')).toEqual([
      { text: '{{base}}', variable: 'base' },
      { text: '/u/' },
      { text: '{{ id }}', variable: 'id' },
      { text: '?x={y}' },
    ]);
  });

  it('leaves unbalanced braces as text', () => {
    expect(splitPlaceholders('a{{b')).toEqual([{ text: 'a{{b' }]);
  });
});
