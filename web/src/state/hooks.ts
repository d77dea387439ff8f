import {
  createContext,
  createElement,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from 'react';
import { appMirror, type Mirror, type MirrorStatus } from './mirror';
import type { AppState, MirrorState, StoreAction } from './types';

const MirrorContext = createContext<Mirror>(appMirror);

/** Puts a mirror other than the page's own under a tree; tests use it. */
export function MirrorProvider({ mirror, children }: { mirror: Mirror; children?: ReactNode }) {
  return createElement(MirrorContext.Provider, { value: mirror }, children);
}

export function useMirror(): Mirror {
  return useContext(MirrorContext);
}

export function useMirrorStatus(): MirrorStatus {
  const mirror = useMirror();
  return useSyncExternalStore(mirror.subscribe, mirror.getStatus, mirror.getStatus);
}

interface Selection<T> {
  state: MirrorState;
  selector: (state: AppState) => T;
  value: T;
}

/**
 * Reads a part of the host's state and re-renders when that part changes (by `isEqual`,
 * identity by default). For components shown once the mirror has loaded: the state is whole
 * from then on. A selector may build a new value each time when `isEqual` recognises it.
 */
export function useAppSelector<T>(
  selector: (state: AppState) => T,
  isEqual: (a: T, b: T) => boolean = Object.is,
): T {
  const mirror = useMirror();
  const last = useRef<Selection<T> | null>(null);

  const getSnapshot = () => {
    const state = mirror.getState();
    const previous = last.current;
    if (previous !== null && previous.state === state && previous.selector === selector) return previous.value;
    if (mirror.getStatus().phase !== 'ready') {
      throw new Error('A component read the application state before it was loaded from the host');
    }
    const value = selector(state as AppState);
    // Handing back the previous value keeps React from re-rendering for an equal one.
    const kept = previous !== null && isEqual(previous.value, value) ? previous.value : value;
    last.current = { state, selector, value: kept };
    return kept;
  };

  return useSyncExternalStore(mirror.subscribe, getSnapshot, getSnapshot);
}

export function useDispatch(): (action: StoreAction) => Promise<void> {
  return useMirror().dispatch;
}

/**
 * A field's local draft in front of a mirrored value. Typing changes the draft at once; the
 * field keeps one commit in flight, and what is typed meanwhile waits as a single commit of the
 * latest text, sent once the one in flight settles. So the host sees the texts in the order they
 * were typed and ends with the last, and fast typing costs a few round trips instead of one per
 * keystroke. While a commit is in flight or waiting the draft wins, so late echoes never move
 * the text under the caret. After that the mirror is the truth again: a change made elsewhere,
 * or a commit the host refused, shows up then.
 */
export function useDraft<T>(value: T, commit: (next: T) => Promise<void>): [T, (next: T) => void] {
  const [draft, setDraft] = useState(value);
  const line = useRef<{ busy: boolean; waiting: { next: T } | null }>({ busy: false, waiting: null });
  // Read when a commit goes out: a waiting text is sent with the commit of the latest render,
  // whose closure knows the surroundings (the rest of a row, say) as they are now.
  const latestCommit = useRef(commit);
  const [settled, setSettled] = useState(0);

  useLayoutEffect(() => {
    latestCommit.current = commit;
  }, [commit]);

  useEffect(() => {
    if (!line.current.busy) setDraft(value);
  }, [value, settled]);

  const send = useCallback((next: T) => {
    const state = line.current;
    state.busy = true;
    void latestCommit.current(next)
      .catch(() => undefined) // the caller's commit reports its own failures
      .finally(() => {
        const waiting = state.waiting;
        state.waiting = null;
        // Sent even when the field is gone by now: it is text the user typed.
        if (waiting != null) send(waiting.next);
        else {
          state.busy = false;
          setSettled((n) => n + 1);
        }
      });
  }, []);

  const change = useCallback(
    (next: T) => {
      setDraft(next);
      if (line.current.busy) line.current.waiting = { next };
      else send(next);
    },
    [send],
  );

  return [draft, change];
}
