import { describe, expect, it } from 'vitest';
import { HELP_ENTRIES, searchHelp } from './help_entries';

const ids = (search: string) => searchHelp(search).flatMap((group) => group.entries.map((entry) => entry.id));

describe('searchHelp', () => {
  it('shows every entry, grouped in category order, for an empty search', () => {
    const groups = searchHelp('');
    expect(groups.map((group) => group.category)).toEqual(['basics', 'variables', 'collections', 'advanced']);
    expect(ids('')).toEqual(HELP_ENTRIES.map((entry) => entry.id));
  });

  it.each([
    ['a keyword only one entry has', 'braces', ['use-variables']],
    [
      'text in capitals, found in questions, answers and keywords',
      'SAVE',
      ['save-response-variable', 'save-request', 'import-export'],
    ],
    ['part of a keyword', 'right-cl', ['save-response-variable']],
    ['nothing', 'websocket', []],
  ])('finds %s', (_label, search, expected) => {
    expect(ids(search)).toEqual(expected);
  });
});
