import type { Collection, Environment, Folder, HistoryEntry, SavedRequest, TreeItem } from '../../state/types';

export type ResultType = 'collection' | 'request' | 'folder' | 'history' | 'environment';

export interface SearchResult {
  id: string;
  type: ResultType;
  name: string;
  subtitle: string;
  /** The owning collection of a request or folder. */
  parentId?: string;
  /** Where a request or folder lives: the collection, then any folders, joined by " / ". */
  parentName?: string;
  /** The record found; absent on an entry taken from the recent list. */
  data?: Collection | Folder | SavedRequest | HistoryEntry | Environment;
}

/** The saved request a request result carries, if it carries one. */
export function savedRequestOf(result: SearchResult): SavedRequest | undefined {
  return result.type === 'request' ? (result.data as SavedRequest | undefined) : undefined;
}

/** The history entry a history result carries, if it carries one. */
export function historyEntryOf(result: SearchResult): HistoryEntry | undefined {
  return result.type === 'history' ? (result.data as HistoryEntry | undefined) : undefined;
}

export const RESULT_LIMIT = 50;
export const HISTORY_SEARCHED = 50;
export const GROUP_ORDER: readonly ResultType[] = ['collection', 'request', 'folder', 'history', 'environment'];

/** A result with the lower-cased texts a term is looked for in, made once per change of the records. */
interface Entry {
  result: SearchResult;
  /** The texts a term must be in one of. */
  haystacks: string[];
}

/**
 * The records flattened in search order. Built once when the collections, history or
 * environments change, so a keystroke only walks a flat list of lower-cased texts: with 10,000
 * saved requests a full walk is well under a frame, and most walks stop at the 50th match.
 */
export interface SearchIndex {
  entries: Entry[];
  /** Every record by id, for picks from the recent list, which carry only an id. */
  byId: Map<string, SearchResult>;
}

const isFolder = (item: TreeItem): item is Folder => 'items' in item;

function flatten(collection: Collection, items: TreeItem[], path: string[], out: Entry[]) {
  for (const item of items) {
    const parentName = path.join(' / ');
    if (isFolder(item)) {
      const subtitle = `${item.items.length} items`;
      out.push({
        result: { id: item.id, type: 'folder', name: item.name, subtitle, parentId: collection.id, parentName: collection.name, data: item },
        haystacks: [item.name.toLowerCase(), subtitle.toLowerCase()],
      });
      flatten(collection, item.items, [...path, item.name], out);
    } else {
      const subtitle = `${item.request.method} ${item.request.url}`;
      out.push({
        result: { id: item.id, type: 'request', name: item.name, subtitle, parentId: collection.id, parentName, data: item },
        haystacks: [item.name.toLowerCase(), subtitle.toLowerCase()],
      });
    }
  }
}

function historySubtitle(entry: HistoryEntry): string {
  const status = entry.status == null ? 'Pending' : String(entry.status);
  return `${entry.request.method} - ${status} - ${new Date(entry.timestamp).toLocaleString()}`;
}

export function buildSearchIndex(collections: Collection[], history: HistoryEntry[], environments: Environment[]): SearchIndex {
  const entries: Entry[] = [];
  for (const collection of collections) {
    const subtitle = collection.description || `${collection.items.length} items`;
    // Only the name finds a collection; its description is shown, not searched.
    entries.push({ result: { id: collection.id, type: 'collection', name: collection.name, subtitle, data: collection }, haystacks: [collection.name.toLowerCase()] });
    flatten(collection, collection.items, [collection.name], entries);
  }
  for (const entry of history.slice(0, HISTORY_SEARCHED)) {
    const { method, url } = entry.request;
    if (!url || !method) continue;
    entries.push({
      result: { id: entry.id, type: 'history', name: url, subtitle: historySubtitle(entry), data: entry },
      haystacks: [url.toLowerCase(), method.toLowerCase()],
    });
  }
  for (const environment of environments) {
    if (!environment.name) continue;
    const names = Object.keys(environment.variables);
    entries.push({
      result: { id: environment.id, type: 'environment', name: environment.name, subtitle: `${names.length} variables`, data: environment },
      haystacks: [environment.name.toLowerCase(), ...names.map((n) => n.toLowerCase())],
    });
  }
  const byId = new Map<string, SearchResult>();
  for (const { result } of entries) if (!byId.has(result.id)) byId.set(result.id, result);
  return { entries, byId };
}

/** The term a query searches for: lower-cased and trimmed; empty means "show the recent list". */
export function searchTerm(query: string): string {
  return query.toLowerCase().trim();
}

/**
 * The first 50 matches in record order (collections, history, environments), then grouped in
 * the fixed group order; the keyboard walks this order.
 */
export function search(index: SearchIndex, query: string): SearchResult[] {
  const term = searchTerm(query);
  if (term === '') return [];
  const found: SearchResult[] = [];
  for (const entry of index.entries) {
    if (entry.haystacks.some((text) => text.includes(term))) {
      found.push(entry.result);
      if (found.length === RESULT_LIMIT) break;
    }
  }
  return GROUP_ORDER.flatMap((type) => found.filter((r) => r.type === type));
}

/**
 * The text cut at every case-insensitive occurrence of the query, odd parts being the matches.
 * The query is taken literally: "." or "(" in it match only themselves.
 */
export function highlightParts(text: string, query: string): string[] {
  if (query === '') return [text];
  const escaped = query.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return text.split(new RegExp(`(${escaped})`, 'gi'));
}
