import { useEffect, useState, type ReactNode } from 'react';
import { Button } from 'antd';
import { getStoredData } from '../../bridge/commands';
import './startup.css';

export type StartupPhase = 'probing' | 'ready' | 'failed';

export const PROBE_KEY = '__ping__';
export const MAX_PROBE_ATTEMPTS = 10;
export const PROBE_BACKOFF_STEP_MS = 100;

/**
 * Holds the application back until the host's storage answers, so nothing is restored
 * from, or written over, a store that is not there yet. Both hosts start probing: the
 * desktop window and `vorlent serve` each have a host behind the gateway.
 */
export function StartupGate({ children }: { children: ReactNode }) {
  const [phase, setPhase] = useState<StartupPhase>('probing');

  useEffect(() => {
    if (phase !== 'probing') return undefined;
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;

    const attempt = async (n: number): Promise<void> => {
      try {
        await getStoredData(PROBE_KEY);
        if (!cancelled) setPhase('ready');
      } catch (error) {
        if (cancelled) return;
        if (n >= MAX_PROBE_ATTEMPTS) {
          console.error(`Storage bridge was not available after ${MAX_PROBE_ATTEMPTS} attempts:`, error);
          setPhase('failed');
          return;
        }
        timer = setTimeout(() => void attempt(n + 1), PROBE_BACKOFF_STEP_MS * n);
      }
    };
    void attempt(1);

    return () => {
      cancelled = true;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [phase]);

  if (phase === 'ready') return <>{children}</>;

  if (phase === 'failed') {
    return (
      <div className="startup-screen" role="alert">
        <div className="startup-failed">
          <h2 className="startup-failed-title">Unable to connect to storage</h2>
          <p>
            The app could not establish a connection to its internal storage service. Your data is safe on
            disk — this is a startup communication issue.
          </p>
          <Button type="primary" onClick={() => setPhase('probing')} autoFocus>
            Retry
          </Button>
        </div>
      </div>
    );
  }

  return (
    <div className="startup-screen startup-loading" role="status" aria-live="polite">
      Loading...
    </div>
  );
}
