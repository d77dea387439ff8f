import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../state/types';
import { NO_FILTERS, hostOf, pathAndQuery, visibleEntries, type HistoryFilters } from './history_filter';

function entry(id: string, patch: Partial<HistoryEntry> & { method?: string; url?: string }): HistoryEntry {
  const { method = 'GET', url = 'http://x.test/a', ...rest } = patch;
  return { id, timestamp: 0, request: { method, url, headers: {} }, response: null, bodySize: 0, duration: 1, status: 200, ...rest };
}

const entries = [
  entry('ok', { timestamp: 10, status: 200, tags: ['collection:Shop'] }),
  entry('redirect', { timestamp: 20, status: 301, method: 'POST' }),
  entry('missing', { timestamp: 30, status: 404, url: 'http://x.test/users?page=2', isFavorite: true }),
  entry('broken', { timestamp: 40, status: 503, notes: 'Flaky upstream' }),
  entry('failed', { timestamp: 50, status: null, error: 'boom' }),
  entry('network', { timestamp: 60, status: 0 }),
];

const ids = (filters: Partial<HistoryFilters>) => visibleEntries(entries, { ...NO_FILTERS, ...filters }).map((e) => e.id);

describe('visibleEntries', () => {
  it.each<[string, Partial<HistoryFilters>, string[]]>([
    ['everything, newest first', {}, ['network', 'failed', 'broken', 'missing', 'redirect', 'ok']],
    ['oldest first', { newestFirst: false }, ['ok', 'redirect', 'missing', 'broken', 'failed', 'network']],
    ['errors: failed sends and 4xx/5xx, not status 0', { status: 'errors' }, ['failed', 'broken', 'missing']],
    ['one class never matches a failed send', { status: '5xx' }, ['broken']],
    ['redirects', { status: '3xx' }, ['redirect']],
    ['favourites tab', { favoritesOnly: true }, ['missing']],
    ['search in the URL', { search: 'USERS' }, ['missing']],
    ['search in the status', { search: '301' }, ['redirect']],
    ['search in notes', { search: 'flaky' }, ['broken']],
    ['search in tags', { search: 'shop' }, ['ok']],
    ['method', { method: 'POST' }, ['redirect']],
    ['date range, both ends inclusive', { from: 20, to: 40 }, ['broken', 'missing', 'redirect']],
    ['tags', { tags: ['collection:Shop', 'other'] }, ['ok']],
    ['filters combine', { status: 'errors', search: 'users' }, ['missing']],
  ])('%s', (_why, filters, shown) => {
    expect(ids(filters)).toEqual(shown);
  });
});

describe('URL parts', () => {
  it.each([
    ['http://x.test:8080/a/b?q=1', '/a/b?q=1', 'x.test:8080'],
    ['x.test/a', '/a', 'x.test'],
    ['{{base}}/users', '/users', '{{base}}'],
  ])('%s shows %s on %s', (url, path, host) => {
    expect(pathAndQuery(url)).toBe(path);
    expect(hostOf(url)).toBe(host);
  });
});
