import { describe, expect, it } from 'vitest';
import { sampleState } from '../../state/fake_store_host';
import type { Collection, Environment, HistoryEntry, RecentItem, TreeItem } from '../../state/types';
import { pickRecent, pickResult } from './pick';
import { buildSearchIndex, highlightParts, search } from './search_index';

const req = (id: string, name: string, method: string, url: string): TreeItem => ({
  id,
  name,
  request: { ...sampleState().request, method, url },
});

const shop: Collection = {
  id: 'shop',
  name: 'Shop',
  items: [
    { id: 'users', name: 'Users', items: [{ id: 'admin', name: 'Admin', items: [req('ban', 'Ban user', 'DELETE', 'https://api.test/ban')] }] },
    req('orders', 'Create order', 'POST', 'https://api.test/orders'),
  ],
};
const pets: Collection = { id: 'pets', name: 'Pets', description: 'All the animals', items: [req('cats', 'List cats', 'GET', 'https://pets.test/cats')] };

function entry(id: string, url: string, method = 'GET', status: number | null = 200): HistoryEntry {
  return { id, timestamp: 0, request: { method, url, headers: {} }, response: null, bodySize: 0, duration: 0, status };
}

const staging: Environment = { id: 'env-staging', name: 'Staging', variables: { base_url: 'https://staging.test', orders_token: 'x' } };

const index = buildSearchIndex([shop, pets], [entry('h1', 'https://api.test/orders', 'PUT', null), entry('h2', '', 'GET')], [staging, { id: 'nameless', name: '', variables: { orders: '' } }]);
const found = (query: string) => search(index, query).map((r) => `${r.type}:${r.id}`);

describe('searching the workspace', () => {
  it.each([
    ['an empty or blank query finds nothing (the recent list shows instead)', '  ', []],
    ['a word of a URL finds the request whose name lacks it', 'api.test/ban', ['request:ban']],
    ['case does not matter and the term is trimmed', '  BAN ', ['request:ban']],
    ['a method finds requests by their subtitle and history entries', 'delete', ['request:ban']],
    ['a collection whose name does not match still gives its matching folders', 'adm', ['folder:admin']],
    ['a folder is found by its item count subtitle', '1 items', ['folder:users', 'folder:admin']],
    ['a description is shown but not searched', 'animals', []],
    ['groups keep the fixed order, whatever the record order', 'orders', ['request:orders', 'history:h1', 'environment:env-staging']],
    ['an environment is found by a variable name; a nameless one never', 'base_url', ['environment:env-staging']],
    ['a history entry without a URL never appears', 'get', ['request:cats']],
    ['collections match on their own name', 'pets', ['collection:pets', 'request:cats']],
  ])('%s', (_why, query, expected) => {
    expect(found(query)).toEqual(expected);
  });

  it('describes each result as the list shows it', () => {
    const [ban] = search(index, 'ban');
    expect(ban).toMatchObject({ name: 'Ban user', subtitle: 'DELETE https://api.test/ban', parentId: 'shop', parentName: 'Shop / Users / Admin' });
    const [admin] = search(index, 'admin');
    expect(admin).toMatchObject({ subtitle: '1 items', parentName: 'Shop' });
    expect(search(index, 'pets')[0]!.subtitle).toBe('All the animals');
    expect(search(index, 'shop')[0]!.subtitle).toBe('2 items');
    expect(search(index, 'put')[0]!.subtitle).toMatch(/^PUT - Pending - /);
    expect(search(index, 'staging')[0]!.subtitle).toBe('2 variables');
  });

  it('keeps the first 50 matches in record order before grouping, and searches only the 50 newest history entries', () => {
    const many: Collection = { id: 'big', name: 'Big', items: Array.from({ length: 49 }, (_, i) => req(`r${i}`, `Hit ${i}`, 'GET', 'https://x.test')) };
    const history = Array.from({ length: 60 }, (_, i) => entry(`e${i}`, `https://hit.test/${i}`));
    const env: Environment = { id: 'env-hit', name: 'Hit env', variables: {} };
    const results = search(buildSearchIndex([many], history, [env]), 'hit');
    expect(results).toHaveLength(50);
    expect(results.filter((r) => r.type === 'history').map((r) => r.id)).toEqual(['e0']);
    expect(results.some((r) => r.type === 'environment')).toBe(false);

    const older = search(buildSearchIndex([], history, []), 'hit.test/5');
    expect(older.map((r) => r.id)).toEqual(['e5']); // not e50..e59: beyond the 50 newest
  });
});

describe('highlighting', () => {
  it.each([
    ['Get Users', 'user', ['Get ', 'User', 's']],
    ['a.b and axb', 'a.b', ['', 'a.b', ' and axb']],
    ['(x) (X)', '(x)', ['', '(x)', ' ', '(X)', '']],
    ['nothing', '', ['nothing']],
  ])('%s with %s', (text, query, parts) => {
    expect(highlightParts(text, query)).toEqual(parts);
  });
});

describe('choosing a result', () => {
  const one = (query: string) => search(index, query)[0]!;

  it('records the pick and opens a request in its collection with its source', () => {
    expect(pickResult(one('ban')).actions).toEqual([
      { type: 'recents/addRecentItem', payload: { id: 'ban', type: 'request', name: 'Ban user', subtitle: 'DELETE https://api.test/ban' } },
      { type: 'collection/setActiveCollection', payload: 'shop' },
      { type: 'collection/setActiveItem', payload: 'ban' },
      {
        type: 'request/loadRequestFromCollection',
        payload: { request: expect.objectContaining({ method: 'DELETE' }), sourceInfo: { collectionId: 'shop', requestId: 'ban', requestName: 'Ban user' } },
      },
    ]);
  });

  it.each([
    ['a folder is recorded as a collection and selected in its collection', 'adm', 'collection', [
      { type: 'collection/setActiveCollection', payload: 'shop' },
      { type: 'collection/setActiveItem', payload: 'admin' },
    ]],
    ['a collection becomes active', 'pets', 'collection', [{ type: 'collection/setActiveCollection', payload: 'pets' }]],
    ['an environment becomes active', 'staging', 'environment', [{ type: 'environment/setActiveEnvironment', payload: 'env-staging' }]],
    ['a history entry is loaded by the host from the entry', 'put', 'history', []],
  ] as const)('%s', (_why, query, recordedAs, then) => {
    const pick = pickResult(one(query));
    expect(pick.actions[0]).toMatchObject({ type: 'recents/addRecentItem', payload: { type: recordedAs } });
    expect(pick.actions.slice(1)).toEqual(then);
    expect(pick.historyEntryId).toBe(recordedAs === 'history' ? 'h1' : undefined);
  });

  const recent = (id: string, type: RecentItem['type']): RecentItem => ({ id, type, name: id, timestamp: 1 });
  it.each([
    ['a recent request is selected, not loaded', recent('ban', 'request'), [
      { type: 'collection/setActiveCollection', payload: 'shop' },
      { type: 'collection/setActiveItem', payload: 'ban' },
    ]],
    ['a recent folder (kept as a collection) selects the folder in its collection', recent('admin', 'collection'), [
      { type: 'collection/setActiveCollection', payload: 'shop' },
      { type: 'collection/setActiveItem', payload: 'admin' },
    ]],
    ['a recent collection that is gone is still asked for (the host ignores it)', recent('gone', 'collection'), [{ type: 'collection/setActiveCollection', payload: 'gone' }]],
    ['a recent history entry only closes the palette', recent('h1', 'history'), []],
    ['a recent environment becomes active', recent('env-staging', 'environment'), [{ type: 'environment/setActiveEnvironment', payload: 'env-staging' }]],
  ] as const)('%s', (_why, item, then) => {
    const pick = pickRecent(item, index);
    expect(pick.actions[0]).toMatchObject({ type: 'recents/addRecentItem', payload: { id: item.id, type: item.type } });
    expect(pick.actions.slice(1)).toEqual(then);
    expect(pick.historyEntryId).toBeUndefined();
  });
});
