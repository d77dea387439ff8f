import type { TreeRow } from './tree_rows';

// What a key pressed on the tree means, given the rows on screen and the row that has the
// focus. Kept apart from the component so the rules read (and are tested) as a table.

export type KeyIntent =
  | { type: 'focus'; index: number }
  | { type: 'expand'; row: TreeRow }
  | { type: 'collapse'; row: TreeRow }
  | { type: 'open'; row: TreeRow }
  | { type: 'rename'; row: TreeRow }
  | { type: 'delete'; row: TreeRow };

const expandable = (row: TreeRow) => row.kind === 'collection' || row.kind === 'folder';

/** The row one level up: the parent folder's row, else the collection's header. */
function parentIndex(rows: readonly TreeRow[], index: number): number {
  const row = rows[index]!;
  if (row.kind === 'collection') return index;
  const parentKey = row.kind === 'empty' || row.parentId == null ? `collection:${row.collectionId}` : row.parentId;
  for (let i = index - 1; i >= 0; i--) if (rows[i]!.key === parentKey) return i;
  return index;
}

export function keyIntent(rows: readonly TreeRow[], index: number, key: string): KeyIntent | null {
  const row = rows[index];
  if (row === undefined) return rows.length > 0 && key.startsWith('Arrow') ? { type: 'focus', index: 0 } : null;
  const last = rows.length - 1;
  switch (key) {
    case 'ArrowDown':
      return { type: 'focus', index: Math.min(last, index + 1) };
    case 'ArrowUp':
      return { type: 'focus', index: Math.max(0, index - 1) };
    case 'Home':
      return { type: 'focus', index: 0 };
    case 'End':
      return { type: 'focus', index: last };
    case 'ArrowRight':
      if (!expandable(row)) return null;
      if (!(row as { expanded: boolean }).expanded) return { type: 'expand', row };
      return { type: 'focus', index: Math.min(last, index + 1) };
    case 'ArrowLeft':
      if (expandable(row) && (row as { expanded: boolean }).expanded) return { type: 'collapse', row };
      return { type: 'focus', index: parentIndex(rows, index) };
    case 'Enter':
      return row.kind === 'empty' ? null : { type: 'open', row };
    case 'F2':
      return row.kind === 'empty' ? null : { type: 'rename', row };
    case 'Delete':
      return row.kind === 'empty' ? null : { type: 'delete', row };
    default:
      return null;
  }
}
