// A parsed JSON value laid out as the lines of its two-space indented text, so a virtual list
// can draw only the lines in view. Collapsed containers become one line each.

export type TokenKind = 'key' | 'string' | 'number' | 'boolean' | 'null' | 'bracket';

export interface JsonLine {
  depth: number;
  /** The member name, for object members. */
  key?: string;
  /** Opening bracket, closing bracket or a scalar's JSON text. */
  text: string;
  kind: TokenKind;
  comma: boolean;
  /** Path of the container this line opens, for collapsing. */
  path?: string;
  collapsed?: boolean;
  /** The scalar's value, for "Save as Variable". */
  value?: unknown;
}

function scalarKind(value: unknown): TokenKind {
  if (value === null) return 'null';
  if (typeof value === 'string') return 'string';
  if (typeof value === 'number') return 'number';
  if (typeof value === 'boolean') return 'boolean';
  return 'null';
}

export function jsonLines(root: unknown, collapsed: ReadonlySet<string> = new Set()): JsonLine[] {
  const lines: JsonLine[] = [];
  // An explicit stack: deeply nested bodies must not exhaust the call stack.
  type Frame = { value: unknown; depth: number; key: string | undefined; comma: boolean; path: string; close?: string };
  const stack: Frame[] = [{ value: root, depth: 0, key: undefined, comma: false, path: '$' }];
  while (stack.length > 0) {
    const frame = stack.pop()!;
    const base = frame.key === undefined ? {} : { key: frame.key };
    if (frame.close !== undefined) {
      lines.push({ depth: frame.depth, text: frame.close, kind: 'bracket', comma: frame.comma });
      continue;
    }
    const { value } = frame;
    if (typeof value !== 'object' || value === null) {
      lines.push({ ...base, depth: frame.depth, text: JSON.stringify(value) ?? 'null', kind: scalarKind(value), comma: frame.comma, value });
      continue;
    }
    const isArray = Array.isArray(value);
    const entries: Array<[string | undefined, unknown]> = isArray
      ? (value as unknown[]).map((v) => [undefined, v])
      : Object.entries(value as Record<string, unknown>);
    const [open, close] = isArray ? ['[', ']'] : ['{', '}'];
    if (entries.length === 0) {
      lines.push({ ...base, depth: frame.depth, text: open + close, kind: 'bracket', comma: frame.comma });
      continue;
    }
    if (collapsed.has(frame.path)) {
      lines.push({
        ...base,
        depth: frame.depth,
        text: `${open} … ${entries.length} ${isArray ? 'items' : 'keys'} ${close}`,
        kind: 'bracket',
        comma: frame.comma,
        path: frame.path,
        collapsed: true,
      });
      continue;
    }
    lines.push({ ...base, depth: frame.depth, text: open, kind: 'bracket', comma: false, path: frame.path });
    stack.push({ value: null, depth: frame.depth, key: undefined, comma: frame.comma, path: frame.path, close });
    for (let i = entries.length - 1; i >= 0; i -= 1) {
      const [key, child] = entries[i]!;
      stack.push({
        value: child,
        depth: frame.depth + 1,
        key,
        comma: i < entries.length - 1,
        path: `${frame.path}/${key ?? i}`,
      });
    }
  }
  return lines;
}

/** A member name made usable as a variable name. */
export function variableNameFor(key: string | undefined): string {
  return (key ?? '').replace(/[^A-Za-z0-9_]/g, '_');
}
