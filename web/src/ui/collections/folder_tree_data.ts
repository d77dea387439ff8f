import type { Collection, TreeItem } from '../../state/types';
import { isFolder } from './tree_rows';

/** The value that stands for a collection's root in the folder pickers. */
export const ROOT_KEY = '__root__';

export interface FolderTreeNode {
  key: string;
  value: string;
  title: string;
  disabled?: boolean;
  children: FolderTreeNode[];
}

function folderNodes(items: readonly TreeItem[], disabledId: string | null, disabledAbove: boolean): FolderTreeNode[] {
  const nodes: FolderTreeNode[] = [];
  for (const item of items) {
    if (!isFolder(item)) continue;
    const disabled = disabledAbove || item.id === disabledId;
    nodes.push({ key: item.id, value: item.id, title: item.name, disabled, children: folderNodes(item.items, disabledId, disabled) });
  }
  return nodes;
}

/**
 * A collection's folders under one root entry named "<collection> (Root)". A folder being moved
 * inside its own collection cannot take itself in, nor anything below it.
 */
export function folderTree(collection: Collection, disabledFolderId: string | null = null): FolderTreeNode[] {
  return [
    {
      key: ROOT_KEY,
      value: ROOT_KEY,
      title: `${collection.name} (Root)`,
      children: folderNodes(collection.items, disabledFolderId, false),
    },
  ];
}

/** Every key of a tree, to show it fully expanded. */
export function allKeys(nodes: readonly FolderTreeNode[], out: string[] = []): string[] {
  for (const node of nodes) {
    out.push(node.key);
    allKeys(node.children, out);
  }
  return out;
}
