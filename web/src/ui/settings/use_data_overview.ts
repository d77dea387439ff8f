import { useCallback, useEffect, useState } from 'react';
import { dataOverview, type DataOverview } from '../../bridge/commands';
import { useAppSelector } from '../../state/hooks';

/**
 * The host's account of the stored data, asked again whenever the collections, environments
 * or history change (a restore or a clear changes all of them).
 */
export function useDataOverview(): { overview: DataOverview | null; error: string | null; refresh: () => void } {
  const collections = useAppSelector((state) => state.collection.collections);
  const environments = useAppSelector((state) => state.environment.environments);
  const history = useAppSelector((state) => state.history.entries);
  const [overview, setOverview] = useState<DataOverview | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [asked, setAsked] = useState(0);
  const refresh = useCallback(() => setAsked((n) => n + 1), []);

  useEffect(() => {
    let current = true;
    dataOverview()
      .then((answer) => {
        if (!current) return;
        setOverview(answer);
        setError(null);
      })
      .catch((failure: unknown) => {
        if (current) setError(failure instanceof Error ? failure.message : String(failure));
      });
    return () => {
      current = false;
    };
  }, [collections, environments, history, asked]);

  return { overview, error, refresh };
}
