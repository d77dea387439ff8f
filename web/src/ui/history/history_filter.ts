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
