import { describe, expect, it } from 'vitest';
import { rememberRecent, type RecentItem } from './recent_items';

const item = (id: string): RecentItem => ({ id, name: id, type: 'collection', date: 0 });

describe('rememberRecent', () => {
  it('puts the newest first, keeps five, and moves a repeated id to the front', () => {
    let items: RecentItem[] = [];
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f']) items = rememberRecent(items, item(id));
    expect(items.map((i) => i.id)).toEqual(['f', 'e', 'd', 'c', 'b']);
    expect(rememberRecent(items, item('c')).map((i) => i.id)).toEqual(['c', 'f', 'e', 'd', 'b']);
  });
});
