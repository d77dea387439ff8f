import { describe, expect, it } from 'vitest';
import type { Collection, CollectionState, RequestSpec, SidebarPanel } from '../../state/types';
import { firstPanel, selectionRepairs } from './root_rules';

describe('firstPanel', () => {
  it.each<[SidebarPanel, number, number, SidebarPanel]>([
    ['history', 1, 5, 'collections'],
    ['history', 0, 5, 'history'],
    ['history', 0, 0, 'collections'],
    ['favorites', 0, 0, 'collections'],
    ['openapi', 0, 3, 'history'],
    ['environments', 2, 2, 'environments'],
    ['collections', 0, 9, 'collections'],
  ])('stored %s with %i collections and %i entries opens %s', (stored, collections, entries, shown) => {
    expect(firstPanel(stored, collections, entries)).toBe(shown);
  });
});

describe('selectionRepairs', () => {
  const request = {} as RequestSpec;
  const tree: Collection = {
    id: 'c1',
    name: 'One',
    items: [{ id: 'f1', name: 'Folder', items: [{ id: 'r1', name: 'Deep', request }] }, { id: 'r2', name: 'Top', request }],
  };
  const state = (patch: Partial<CollectionState>): CollectionState => ({
    collections: [tree, { id: 'c2', name: 'Two', items: [] }],
    activeCollectionId: 'c1',
    activeItemId: null,
    favorites: [],
    ...patch,
  });

  it.each<[string, Partial<CollectionState>, unknown[]]>([
    ['a sound selection', { activeItemId: 'r1' }, []],
    ['a missing collection', { activeCollectionId: 'gone' }, [{ type: 'collection/setActiveCollection', payload: 'c1' }]],
    ['a missing item: the first request depth first', { activeItemId: 'gone' }, [{ type: 'collection/setActiveItem', payload: 'r1' }]],
    ['a missing item in an empty collection', { activeCollectionId: 'c2', activeItemId: 'gone' }, []],
    ['no collections at all', { collections: [], activeCollectionId: 'gone' }, []],
    ['nothing active', { activeCollectionId: null }, []],
  ])('%s', (_why, patch, actions) => {
    expect(selectionRepairs(state(patch))).toEqual(actions);
  });
});
