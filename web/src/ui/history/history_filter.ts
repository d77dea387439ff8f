import type { HistoryFilters } from '../../bridge/commands';

export type { HistoryFilters, StatusFilter } from '../../bridge/commands';

export const NO_FILTERS: HistoryFilters = {
  favoritesOnly: false,
  search: '',
  method: null,
  status: null,
  from: null,
  to: null,
  tags: [],
  newestFirst: true,
};

/** Path and query of an entry's URL; a URL that does not parse is shown whole. */
export function pathAndQuery(url: string): string {
  try {
    const parsed = new URL(url.startsWith('http') ? url : `http://${url}`);
    return parsed.pathname + parsed.search;
  } catch {
    return url;
  }
}

export function hostOf(url: string): string {
  try {
    return new URL(url.startsWith('http') ? url : `http://${url}`).host;
  } catch {
    return url;
  }
}
