import { useEffect, useMemo, useState } from 'react';
import { loadSpecIndex, searchSpecOperationIds, type SpecIndex, type SpecOperation } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import type { SearchText } from '../common/search_text';

// Loaded indexes for the life of the page: switching back to a spec shows it at once. They are
// kept per import, not per spec id: the id comes from the document, so deleting a spec and
// importing it again gives the same id, but its operations get new ids the old index lacks.
const loaded = new Map<string, SpecIndex>();

export interface IndexLoad {
  index: SpecIndex | null;
  loading: boolean;
  error: string | null;
}

/** The index of the active spec, loaded once per import (`importedAt`) and kept. */
export function useSpecIndex(specId: string | null, importedAt: string | null): IndexLoad {
  const cacheKey = specId == null ? null : `${specId}\u0000${importedAt ?? ''}`;
  const [state, setState] = useState<IndexLoad & { id: string | null }>({ id: null, index: null, loading: false, error: null });
  useEffect(() => {
    if (specId == null || cacheKey == null) return;
    const cached = loaded.get(cacheKey);
    if (cached != null) {
      setState({ id: cacheKey, index: cached, loading: false, error: null });
      return;
    }
    let current = true;
    setState({ id: cacheKey, index: null, loading: true, error: null });
    loadSpecIndex(specId).then(
      (index) => {
        loaded.set(cacheKey, index);
        if (current) setState({ id: cacheKey, index, loading: false, error: null });
      },
      (error: unknown) => {
        console.error('Failed to load spec index:', error);
        if (current) setState({ id: cacheKey, index: null, loading: false, error: errorText(error) || 'Failed to load spec index' });
      },
    );
    return () => {
      current = false;
    };
  }, [specId, cacheKey]);
  if (specId == null || cacheKey == null) return { index: null, loading: false, error: null };
  // Until the effect has run for a new spec, the old spec's index must not show under its name.
  if (state.id !== cacheKey) return { index: loaded.get(cacheKey) ?? null, loading: !loaded.has(cacheKey), error: null };
  return state;
}

export interface OperationFilters {
  methods: string[];
  tag: string | null;
}

/** The operations the list shows, best first, and the search text they answer. */
export interface OperationResults {
  search: string;
  ops: SpecOperation[];
}

/**
 * The operations the list shows. The host ranks them (it holds the index too) and answers only
 * their ids, which the page maps onto the index it loaded once. Each change of the search text
 * asks the host at once, from the key's own task, rather than after a render: the answer can
 * then be drawn in the key's frame. An answer that comes after a newer question is dropped.
 */
export function useOperationResults(
  specId: string | null,
  index: SpecIndex | null,
  search: SearchText,
  filters: OperationFilters,
): OperationResults | null {
  const byId = useMemo(() => new Map(index?.operations.map((op) => [op.id, op]) ?? []), [index]);
  const [results, setResults] = useState<(OperationResults & { specId: string }) | null>(null);
  const { tag } = filters;
  const methods = filters.methods.join(',');
  useEffect(() => {
    if (specId == null || index == null) return undefined;
    let asked = 0;
    let live = true;
    const ask = () => {
      const question = ++asked;
      const text = search.get();
      const answer = (ops: SpecOperation[]) => {
        if (live && question === asked) setResults({ specId, search: text, ops });
      };
      searchSpecOperationIds({
        id: specId,
        query: text,
        limit: 10000,
        ...(methods !== '' ? { methods: methods.split(',') } : {}),
        ...(tag != null ? { tags: [tag] } : {}),
      }).then(
        (ids) => answer(ids.map((id) => byId.get(id)).filter((op): op is SpecOperation => op != null)),
        () => answer([]),
      );
    };
    ask();
    const stop = search.subscribe(ask);
    return () => {
      live = false;
      stop();
    };
  }, [specId, index, byId, search, methods, tag]);
  if (index == null || results == null || results.specId !== specId) return null;
  // While a newer question runs, the last answer stays on screen rather than an empty list.
  return results;
}
