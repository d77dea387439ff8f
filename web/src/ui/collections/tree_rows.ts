import type { Collection, Folder, SavedRequest, TreeItem } from '../../state/types';

// The panel shows every collection and its open folders as one flat list of rows, so that a
// single virtual list can render only what is on screen however big the tree is.

export type NodeKind = 'collection' | 'folder' | 'request';

export function isFolder(item: TreeItem): item is Folder {
  return Array.isArray((item as Folder).items);
}

export interface CollectionRow {
  kind: 'collection';
  key: string;
  depth: 0;
  collection: Collection;
  expanded: boolean;
}

export interface FolderRow {
  kind: 'folder';
  key: string;
  depth: number;
  collectionId: string;
  parentId: string | null;
  node: Folder;
  expanded: boolean;
}

export interface RequestRow {
  kind: 'request';
  key: string;
  depth: number;
  collectionId: string;
  parentId: string | null;
  node: SavedRequest;
}

/** The line an expanded card without items shows. */
export interface EmptyRow {
  kind: 'empty';
  key: string;
  depth: 1;
  collectionId: string;
}

export type TreeRow = CollectionRow | FolderRow | RequestRow | EmptyRow;

export interface Expansion {
  collections: ReadonlySet<string>;
  folders: ReadonlySet<string>;
}

const contains = (text: string | undefined, needle: string) => text != null && text.toLowerCase().includes(needle);

// What a search looks in, lower-cased once per node: nodes are replaced, never changed, so the
// text of a node stays right for as long as the node lives. Searching then allocates nothing
// per key, and the page is not stopped to collect a copy of every name at every key.
const searchTexts = new WeakMap<TreeItem, string>();

function searchText(item: TreeItem): string {
  let text = searchTexts.get(item);
  if (text === undefined) {
    const second = isFolder(item) ? item.description : item.request.url;
    text = `${item.name}\u0000${second ?? ''}`.toLowerCase();
    searchTexts.set(item, text);
  }
  return text;
}

/** Whether a node shows under a search: its own name, a folder's description, a request's url, or anything below. */
function nodeMatches(item: TreeItem, needle: string): boolean {
  if (searchText(item).includes(needle)) return true;
  return isFolder(item) && item.items.some((child) => nodeMatches(child, needle));
}

/** The rows on screen for the collections, what is expanded, and the panel's search text. */
export function visibleRows(collections: readonly Collection[], expansion: Expansion, search: string): TreeRow[] {
  const needle = search.trim().toLowerCase();
  const shown = (item: TreeItem) => needle === '' || nodeMatches(item, needle);
  const rows: TreeRow[] = [];

  const walk = (items: readonly TreeItem[], collectionId: string, parentId: string | null, depth: number) => {
    for (const item of items) {
      if (!shown(item)) continue;
      if (isFolder(item)) {
        const expanded = expansion.folders.has(item.id);
        rows.push({ kind: 'folder', key: item.id, depth, collectionId, parentId, node: item, expanded });
        if (expanded) walk(item.items, collectionId, item.id, depth + 1);
      } else {
        rows.push({ kind: 'request', key: item.id, depth, collectionId, parentId, node: item });
      }
    }
  };

  for (const collection of collections) {
    if (needle !== '') {
      const own = contains(collection.name, needle) || contains(collection.description, needle);
      if (!own && !collection.items.some((item) => nodeMatches(item, needle))) continue;
    }
    const expanded = expansion.collections.has(collection.id);
    rows.push({ kind: 'collection', key: `collection:${collection.id}`, depth: 0, collection, expanded });
    if (!expanded) continue;
    if (collection.items.length === 0) {
      rows.push({ kind: 'empty', key: `empty:${collection.id}`, depth: 1, collectionId: collection.id });
    } else {
      walk(collection.items, collection.id, null, 1);
    }
  }
  return rows;
}

/** Every folder of a tree, depth first, with its depth below the root. */
export function foldersOf(items: readonly TreeItem[], depth = 0, out: Array<{ folder: Folder; depth: number }> = []) {
  for (const item of items) {
    if (isFolder(item)) {
      out.push({ folder: item, depth });
      foldersOf(item.items, depth + 1, out);
    }
  }
  return out;
}

/** The node with the id, anywhere in the tree. */
export function findNode(items: readonly TreeItem[], id: string): TreeItem | null {
  for (const item of items) {
    if (item.id === id) return item;
    if (isFolder(item)) {
      const inner = findNode(item.items, id);
      if (inner != null) return inner;
    }
  }
  return null;
}

/** Whether `id` is the folder itself or lies anywhere inside it. */
export function isWithin(folder: Folder, id: string): boolean {
  return folder.id === id || findNode(folder.items, id) != null;
}
