import { describe, expect, it } from 'vitest';
import { jsonLines, variableNameFor } from './json_lines';

const render = (value: unknown, collapsed?: Set<string>) =>
  jsonLines(value, collapsed).map((l) => `${'  '.repeat(l.depth)}${l.key !== undefined ? `"${l.key}": ` : ''}${l.text}${l.comma ? ',' : ''}`);

describe('jsonLines', () => {
  it('lays a value out as its indented text', () => {
    const value = { a: 1, b: [true, null, 'x'], c: {}, d: [] };
    expect(render(value).join('\n')).toBe(JSON.stringify(value, null, 2));
  });

  it.each([
    ['a scalar root', 'hi', ['"hi"']],
    ['an empty root array', [], ['[]']],
  ])('handles %s', (_why, value, lines) => {
    expect(render(value)).toEqual(lines);
  });

  it('folds a collapsed container into one line with its size', () => {
    expect(render({ a: { x: 1, y: 2 }, b: [1] }, new Set(['$/a']))).toEqual(['{', '  "a": { … 2 keys },', '  "b": [', '    1', '  ]', '}']);
  });

  it('survives nesting deeper than the call stack allows', () => {
    let value: unknown = 0;
    for (let i = 0; i < 20000; i += 1) value = [value];
    expect(jsonLines(value)).toHaveLength(40001);
  });

  it('keeps scalars for saving and kinds for colouring', () => {
    const [, line] = jsonLines({ token: 'abc' });
    expect(line).toMatchObject({ key: 'token', kind: 'string', value: 'abc' });
  });

  it.each([
    ['access-token', 'access_token'],
    ['a.b c', 'a_b_c'],
    [undefined, ''],
  ])('names a variable after %s as %s', (key, name) => {
    expect(variableNameFor(key)).toBe(name);
  });
});
