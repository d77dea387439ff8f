import type { SpecOperation } from '../../bridge/commands';
import type { Collection, TreeItem } from '../../state/types';

// The explorer's own method palette, the one API documentation pages use, so an operation
// looks here as it does in the document's own rendering.
const EXPLORER_METHOD_COLORS: Record<string, string> = {
  GET: '#61affe',
  POST: '#49cc90',
  PUT: '#fca130',
  DELETE: '#f93e3e',
  PATCH: '#50e3c2',
  HEAD: '#9012fe',
  OPTIONS: '#0d5aa7',
};

export function explorerMethodColor(method: string): string {
  return EXPLORER_METHOD_COLORS[method] ?? '#8c8c8c';
}

/** An operation's key in the selection: its operationId, else its index id. */
export function operationKey(op: SpecOperation): string {
  return op.operationId ?? op.id;
}

/** More rows than this go into a virtualised list. */
export const VIRTUAL_LIST_FROM = 101;
export const ROW_HEIGHT = 56;

export type ListKeyIntent =
  | { type: 'focus'; index: number }
  | { type: 'toggle'; index: number }
  | { type: 'select'; index: number }
  | { type: 'leaveMulti' };

/** What a key pressed in the operation list does, or null when the list leaves it alone. */
export function listKeyIntent(key: string, focused: number, count: number, multi: boolean): ListKeyIntent | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return { type: 'focus', index: Math.min(count - 1, focused + 1) };
    case 'ArrowUp':
      return { type: 'focus', index: Math.max(0, focused - 1) };
    case 'Enter':
      if (focused < 0 || focused >= count) return null;
      return multi ? { type: 'toggle', index: focused } : { type: 'select', index: focused };
    case ' ':
      if (!multi || focused < 0 || focused >= count) return null;
      return { type: 'toggle', index: focused };
    case 'Escape':
      return multi ? { type: 'leaveMulti' } : null;
    default:
      return null;
  }
}

export function emptyListText(filtering: boolean): string {
  return filtering ? 'No operations match your search' : 'No operations found in this spec';
}

/** "2 required, 1 optional" per parameter location, for the locations an operation has. */
export function parameterCounts(op: SpecOperation): Array<{ label: string; text: string }> {
  const places: Array<[string, string]> = [
    ['path', 'Path'],
    ['query', 'Query'],
    ['header', 'Header'],
  ];
  const out: Array<{ label: string; text: string }> = [];
  for (const [where, label] of places) {
    const here = op.parameters.filter((p) => p.in === where);
    if (here.length === 0) continue;
    const required = here.filter((p) => p.required).length;
    const optional = here.length - required;
    out.push({ label, text: `${required} required${optional > 0 ? `, ${optional} optional` : ''}` });
  }
  return out;
}

export interface FolderChoice {
  id: string;
  path: string;
}

/** Every folder of a collection, depth first, named by its path ("Users / Admin"). */
export function folderChoices(collection: Collection | undefined): FolderChoice[] {
  const out: FolderChoice[] = [];
  const walk = (items: TreeItem[], prefix: string) => {
    for (const item of items) {
      if (!('items' in item)) continue;
      const path = prefix === '' ? item.name : `${prefix} / ${item.name}`;
      out.push({ id: item.id, path });
      walk(item.items, path);
    }
  };
  if (collection != null) walk(collection.items, '');
  return out;
}

/** The SavedRequest named `name` directly under the folder (or the collection's top level). */
export function findAddedRequest(collection: Collection | undefined, folderId: string | null, name: string): string | null {
  if (collection == null) return null;
  const find = (items: TreeItem[]): TreeItem[] | null => {
    for (const item of items) {
      if (!('items' in item)) continue;
      if (item.id === folderId) return item.items;
      const deeper = find(item.items);
      if (deeper != null) return deeper;
    }
    return null;
  };
  const level = folderId == null ? collection.items : find(collection.items);
  const match = level?.find((item) => !('items' in item) && item.name === name);
  return match?.id ?? null;
}

/** A default value as the variable rows show it: cut to `max` characters and "...". */
export function cutText(text: string, max: number): string {
  return text.length > max ? `${text.slice(0, max)}...` : text;
}
