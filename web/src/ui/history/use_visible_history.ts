import { useEffect, useMemo, useState } from 'react';
import { historyQueryIds } from '../../bridge/commands';
import type { HistoryEntry } from '../../state/types';
import type { HistoryFilters } from './history_filter';

/**
 * The entries the host's history query leaves visible, in its order; null until it first
 * answers. Asked again whenever the entries or the filters change; an answer that arrives after
 * a newer question is dropped.
 */
export function useVisibleHistory(
  entries: HistoryEntry[],
  filters: HistoryFilters,
  onError: (error: unknown) => void,
): HistoryEntry[] | null {
  const [ids, setIds] = useState<string[] | null>(null);
  useEffect(() => {
    let current = true;
    historyQueryIds(filters)
      .then((answer) => {
        if (current) setIds(answer);
      })
      .catch((error: unknown) => {
        if (current) onError(error);
      });
    return () => {
      current = false;
    };
    // `onError` is a report channel; a new one must not ask again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entries, filters]);
  const byId = useMemo(() => new Map(entries.map((entry) => [entry.id, entry])), [entries]);
  return useMemo(() => {
    if (ids == null) return null;
    // An entry removed since the answer simply drops out until the next one arrives.
    return ids.flatMap((id) => {
      const entry = byId.get(id);
      return entry ? [entry] : [];
    });
  }, [ids, byId]);
}
