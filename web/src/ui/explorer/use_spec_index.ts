import { useEffect, useMemo, useState } from 'react';
import { loadSpecIndex, searchSpecOperationIds, type SpecIndex, type SpecOperation } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';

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

export interface OperationQuery {
  search: string;
  methods: string[];
  tag: string | null;
}

/**
 * The operations the list shows, best first. The host ranks them (it holds the index too) and
 * answers only their ids, which the page maps onto the index it loaded once; an answer that
 * comes after a newer query is dropped.
 */
export function useOperationResults(specId: string | null, index: SpecIndex | null, query: OperationQuery): SpecOperation[] | null {
  const byId = useMemo(() => new Map(index?.operations.map((op) => [op.id, op]) ?? []), [index]);
  const [results, setResults] = useState<{ key: string; specId: string; ops: SpecOperation[] } | null>(null);
  const { search, tag } = query;
  const methods = query.methods.join(',');
  const key = `${specId}\u0000${search}\u0000${methods}\u0000${tag ?? ''}`;
  useEffect(() => {
    if (specId == null || index == null) return;
    let current = true;
    searchSpecOperationIds({
      id: specId,
      query: search,
      limit: 10000,
      ...(methods !== '' ? { methods: methods.split(',') } : {}),
      ...(tag != null ? { tags: [tag] } : {}),
    }).then(
      (ids) => {
        if (!current) return;
        const ops = ids.map((id) => byId.get(id)).filter((op): op is SpecOperation => op != null);
        setResults({ key, specId, ops });
      },
      () => {
        if (current) setResults({ key, specId, ops: [] });
      },
    );
    return () => {
      current = false;
    };
  }, [specId, index, byId, search, methods, tag, key]);
  if (index == null || results == null || results.specId !== specId) return null;
  // While a newer query runs, the last answer stays on screen rather than an empty list.
  return results.ops;
}
