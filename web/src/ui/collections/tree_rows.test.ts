import { describe, expect, it } from 'vitest';
import type { Collection, RequestSpec, TreeItem } from '../../state/types';
import { visibleRows, type Expansion } from './tree_rows';
import { keyIntent } from './tree_keys';

const spec = (url: string): RequestSpec =>
  ({ id: '', method: 'GET', url, headers: [], params: [], pathParams: [], bodyType: 'none', body: {}, auth: { type: 'none' } }) as unknown as RequestSpec;
const req = (id: string, name: string, url = ''): TreeItem => ({ id, name, request: spec(url) });
const folder = (id: string, name: string, items: TreeItem[], description?: string): TreeItem =>
  description != null ? { id, name, items, description } : { id, name, items };

// Shop: Users folder (List users, Admin folder with Ban), Orders request at the root.
// Pets: empty, described as "animals".
const collections: Collection[] = [
  {
    id: 'shop',
    name: 'Shop',
    items: [
      folder('users', 'Users', [req('list', 'List users', 'https://api.test/users'), folder('admin', 'Admin', [req('ban', 'Ban', 'https://api.test/ban')])]),
      req('orders', 'Orders', 'https://api.test/orders'),
    ],
  },
  { id: 'pets', name: 'Pets', description: 'animals', items: [] },
];

const open = (collectionIds: string[], folderIds: string[] = []): Expansion => ({
  collections: new Set(collectionIds),
  folders: new Set(folderIds),
});

const keys = (expansion: Expansion, search = '') => visibleRows(collections, expansion, search).map((r) => r.key);

describe('visible rows', () => {
  it.each([
    ['everything closed shows the card headers', open([]), '', ['collection:shop', 'collection:pets']],
    ['an open card shows its root items, folders closed', open(['shop']), '', ['collection:shop', 'users', 'orders', 'collection:pets']],
    ['an open folder shows its children', open(['shop'], ['users']), '', ['collection:shop', 'users', 'list', 'admin', 'orders', 'collection:pets']],
    ['an open folder inside a closed card stays hidden', open([], ['users']), '', ['collection:shop', 'collection:pets']],
    ['an open empty card shows its note', open(['pets']), '', ['collection:shop', 'collection:pets', 'empty:pets']],
    // Search keeps a folder whose descendant matches, but does not open it.
    ['search by a deep request name keeps the path, closed', open(['shop']), 'ban', ['collection:shop', 'users']],
    ['search by a deep name inside open folders', open(['shop'], ['users', 'admin']), 'BAN', ['collection:shop', 'users', 'admin', 'ban']],
    ['search by url', open(['shop']), '/orders', ['collection:shop', 'orders']],
    ['search by collection description keeps the card', open([]), 'animals', ['collection:pets']],
    ['a card kept by its own name shows no unmatched rows', open(['shop']), 'shop', ['collection:shop']],
    ['nothing matches', open(['shop']), 'zzz', []],
    ['blank search is no search', open([]), '   ', ['collection:shop', 'collection:pets']],
  ])('%s', (_why, expansion, search, expected) => {
    expect(keys(expansion, search)).toEqual(expected);
  });

  it('gives depths and parents for indentation and drops', () => {
    const rows = visibleRows(collections, open(['shop'], ['users', 'admin']), '');
    const ban = rows.find((r) => r.key === 'ban')!;
    expect(ban).toMatchObject({ depth: 3, parentId: 'admin', collectionId: 'shop' });
  });
});

describe('tree keys', () => {
  const rows = visibleRows(collections, open(['shop'], ['users']), '');
  // rows: 0 shop, 1 users (open), 2 list, 3 admin (closed), 4 orders, 5 pets (closed)
  it.each([
    ['ArrowDown moves down', 0, 'ArrowDown', { type: 'focus', index: 1 }],
    ['ArrowDown stops at the end', 5, 'ArrowDown', { type: 'focus', index: 5 }],
    ['ArrowUp stops at the top', 0, 'ArrowUp', { type: 'focus', index: 0 }],
    ['End jumps to the last row', 1, 'End', { type: 'focus', index: 5 }],
    ['ArrowRight opens a closed folder', 3, 'ArrowRight', { type: 'expand', key: 'admin' }],
    ['ArrowRight on an open folder enters it', 1, 'ArrowRight', { type: 'focus', index: 2 }],
    ['ArrowRight on a request does nothing', 2, 'ArrowRight', null],
    ['ArrowLeft closes an open folder', 1, 'ArrowLeft', { type: 'collapse', key: 'users' }],
    ['ArrowLeft on a request goes to its folder', 2, 'ArrowLeft', { type: 'focus', index: 1 }],
    ['ArrowLeft on a root request goes to the card', 4, 'ArrowLeft', { type: 'focus', index: 0 }],
    ['ArrowLeft on a closed card stays', 5, 'ArrowLeft', { type: 'focus', index: 5 }],
    ['Enter opens', 2, 'Enter', { type: 'open', key: 'list' }],
    ['F2 renames', 3, 'F2', { type: 'rename', key: 'admin' }],
    ['Delete asks to delete', 0, 'Delete', { type: 'delete', key: 'collection:shop' }],
    ['other keys do nothing', 0, 'a', null],
  ])('%s', (_why, index, key, expected) => {
    const intent = keyIntent(rows, index, key);
    const flat = intent == null ? null : 'row' in intent ? { type: intent.type, key: intent.row.key } : intent;
    expect(flat).toEqual(expected);
  });
});
