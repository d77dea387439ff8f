import type { HistoryEntry } from '../../state/types';

export type StatusFilter = 'errors' | '2xx' | '3xx' | '4xx' | '5xx';

export interface HistoryFilters {
  favoritesOnly: boolean;
  search: string;
  method: string | null;
  status: StatusFilter | null;
  /** Inclusive bounds in ms since the epoch; null for an open end. */
  from: number | null;
  to: number | null;
  tags: string[];
  newestFirst: boolean;
}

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

function statusMatches(status: number | null, filter: StatusFilter): boolean {
  if (filter === 'errors') return status == null || status >= 400;
  if (status == null) return false;
  const hundred = Number(filter[0]) * 100;
  return status >= hundred && status < hundred + 100;
}

export function visibleEntries(entries: HistoryEntry[], filters: HistoryFilters): HistoryEntry[] {
  const needle = filters.search.trim().toLowerCase();
  const shown = entries.filter((e) => {
    if (filters.favoritesOnly && e.isFavorite !== true) return false;
    if (needle !== '') {
      const haystack = [e.request.method, e.request.url, e.status == null ? '' : String(e.status), ...(e.tags ?? []), e.notes ?? ''];
      if (!haystack.some((text) => text.toLowerCase().includes(needle))) return false;
    }
    if (filters.method != null && e.request.method !== filters.method) return false;
    if (filters.status != null && !statusMatches(e.status, filters.status)) return false;
    if (filters.from != null && e.timestamp < filters.from) return false;
    if (filters.to != null && e.timestamp > filters.to) return false;
    if (filters.tags.length > 0 && !(e.tags ?? []).some((t) => filters.tags.includes(t))) return false;
    return true;
  });
  return shown.sort((a, b) => (filters.newestFirst ? b.timestamp - a.timestamp : a.timestamp - b.timestamp));
}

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
