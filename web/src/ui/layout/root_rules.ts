import type { CollectionState, SidebarPanel, StoreAction, TreeItem } from '../../state/types';

/** The panel shown first after a restore: a list the user works in, else what has content. */
export function firstPanel(stored: SidebarPanel, collections: number, historyEntries: number): SidebarPanel {
  if (stored === 'collections' || stored === 'environments') return stored;
  if (collections > 0) return 'collections';
  if (historyEntries > 0) return 'history';
  return 'collections';
}

function isFolder(item: TreeItem): item is Extract<TreeItem, { items: TreeItem[] }> {
  return Array.isArray((item as { items?: unknown }).items);
}

function hasItem(items: TreeItem[], id: string): boolean {
  return items.some((item) => item.id === id || (isFolder(item) && hasItem(item.items, id)));
}

function firstRequest(items: TreeItem[]): string | null {
  for (const item of items) {
    if (!isFolder(item)) return item.id;
    const inner = firstRequest(item.items);
    if (inner != null) return inner;
  }
  return null;
}

/** Intents that point a dangling active collection or item back at something that exists. */
export function selectionRepairs(state: CollectionState): StoreAction[] {
  const { collections, activeCollectionId, activeItemId } = state;
  if (collections.length === 0) return [];
  if (activeCollectionId != null && !collections.some((c) => c.id === activeCollectionId)) {
    return [{ type: 'collection/setActiveCollection', payload: collections[0]!.id }];
  }
  const active = collections.find((c) => c.id === activeCollectionId);
  if (active != null && activeItemId != null && !hasItem(active.items, activeItemId)) {
    const first = firstRequest(active.items);
    if (first != null) return [{ type: 'collection/setActiveItem', payload: first }];
  }
  return [];
}
