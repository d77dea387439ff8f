import { describe, expect, it } from 'vitest';
import type { SpecOperation, SpecParameter } from '../../bridge/commands';
import type { Collection } from '../../state/types';
import { cutText, findAddedRequest, folderChoices, listKeyIntent, operationKey, parameterCounts } from './explorer_logic';
import { counted, issueBoxes } from './spec_result';

function op(over: Partial<SpecOperation>): SpecOperation {
  return { id: 'op-1', method: 'GET', path: '/x', tags: [], deprecated: false, parameters: [], responses: {}, security: [], issues: [], searchText: '', sourcePath: '', ...over };
}

const param = (name: string, where: string, required: boolean): SpecParameter => ({ name, in: where, required });

describe('list keys', () => {
  it.each([
    // key, focused, count, multi → intent
    ['ArrowDown', -1, 3, false, { type: 'focus', index: 0 }],
    ['ArrowDown', 2, 3, false, { type: 'focus', index: 2 }],
    ['ArrowUp', -1, 3, false, { type: 'focus', index: 0 }],
    ['ArrowUp', 2, 3, false, { type: 'focus', index: 1 }],
    ['Enter', 1, 3, false, { type: 'select', index: 1 }],
    ['Enter', 1, 3, true, { type: 'toggle', index: 1 }],
    ['Enter', -1, 3, false, null],
    [' ', 1, 3, true, { type: 'toggle', index: 1 }],
    [' ', 1, 3, false, null],
    ['Escape', 0, 3, true, { type: 'leaveMulti' }],
    ['Escape', 0, 3, false, null],
    ['ArrowDown', -1, 0, false, null],
    ['a', 0, 3, false, null],
  ] as const)('%j at %i of %i (multi %s)', (key, focused, count, multi, intent) => {
    expect(listKeyIntent(key, focused, count, multi)).toEqual(intent);
  });
});

describe('operations', () => {
  it('are keyed by operationId, else by their own id, so two without one stay apart', () => {
    expect(operationKey(op({ id: 'a', operationId: 'listPets' }))).toBe('listPets');
    expect(operationKey(op({ id: 'a' }))).not.toBe(operationKey(op({ id: 'b' })));
  });

  it('count parameters per location, only for the locations used', () => {
    const counts = parameterCounts(
      op({ parameters: [param('id', 'path', true), param('limit', 'query', true), param('offset', 'query', false), param('c', 'cookie', true)] }),
    );
    expect(counts).toEqual([
      { label: 'Path', text: '1 required' },
      { label: 'Query', text: '1 required, 1 optional' },
    ]);
  });
});

describe('the import result', () => {
  it('lists the first five errors and three warnings with their full counts', () => {
    const issues = [
      ...Array.from({ length: 6 }, (_, i) => ({ level: 'error' as const, code: 'E', message: `e${i}` })),
      ...Array.from({ length: 4 }, (_, i) => ({ level: 'warning' as const, code: 'W', message: `w${i}` })),
      { level: 'info' as const, code: 'I', message: 'i' },
    ];
    expect(issueBoxes(issues)).toEqual({ errors: ['e0', 'e1', 'e2', 'e3', 'e4'], errorCount: 6, warnings: ['w0', 'w1', 'w2'], warningCount: 4 });
    expect([counted(1, 'error'), counted(2, 'warning'), counted(0, 'rendering warning')]).toEqual(['1 error', '2 warnings', '0 rendering warnings']);
  });
});

describe('destinations', () => {
  const req = (id: string, name: string) => ({ id, name, request: {} as never });
  const collection = {
    id: 'c',
    name: 'C',
    items: [
      req('r0', 'Top'),
      { id: 'f1', name: 'Users', items: [{ id: 'f2', name: 'Admin', items: [req('r2', 'List')] }, req('r1', 'List')] },
      { id: 'f3', name: 'Pets', items: [] },
    ],
  } as Collection;

  it('lists folders depth first by their path', () => {
    expect(folderChoices(collection)).toEqual([
      { id: 'f1', path: 'Users' },
      { id: 'f2', path: 'Users / Admin' },
      { id: 'f3', path: 'Pets' },
    ]);
  });

  it.each([
    [null, 'Top', 'r0'],
    ['f1', 'List', 'r1'],
    ['f2', 'List', 'r2'],
    [null, 'List', null],
    ['f3', 'List', null],
  ])('finds in folder %s the request %s', (folder, name, id) => {
    expect(findAddedRequest(collection, folder, name)).toBe(id);
  });

  it('cuts long default values', () => {
    expect(cutText('abcdef', 3)).toBe('abc...');
    expect(cutText('abc', 3)).toBe('abc');
  });
});
