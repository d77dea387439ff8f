export interface RecentItem {
  id: string;
  name: string;
  type: 'collection' | 'environment';
  date: number;
}

export const RECENT_LIMIT = 5;

/** The item first, an older mention of the same id dropped, at most five kept. */
export function rememberRecent(items: RecentItem[], item: RecentItem): RecentItem[] {
  return [item, ...items.filter((existing) => existing.id !== item.id)].slice(0, RECENT_LIMIT);
}
