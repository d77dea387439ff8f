import { invoke } from '../bridge/gateway';
import { listen, type Unlisten } from '../bridge/events';
import { errorText } from '../bridge/host_ipc';
import type { CommandArgs, CommandName, MirrorState, PersistState, Revisions, StoreAction } from './types';

// The page's copy of the host's store. It applies what the host sends and nothing else: no
// reducers, no defaults, no rules. Every update replaces the top-level object and the changed
// slices only, so selectors of untouched slices see the same objects and do not re-render.

export const SNAPSHOT_COMMAND = 'store_snapshot' satisfies CommandName;
export const DISPATCH_COMMAND = 'dispatch' satisfies CommandName;
export const STATE_EVENT = 'state';

/** The two doors to the host the mirror needs; tests hand in their own. */
export interface MirrorHost {
  /** A declared command with its declared arguments; the reply is read defensively. */
  invoke<K extends CommandName>(name: K, args: CommandArgs[K]): Promise<unknown>;
  listen(event: string, cb: (payload: unknown) => void): Unlisten;
}

export type MirrorPhase = 'idle' | 'loading' | 'ready' | 'failed';

export interface MirrorStatus {
  phase: MirrorPhase;
  /** Why the last snapshot could not be loaded; null otherwise. */
  error: string | null;
}

export interface Mirror {
  /** Asks the host for the whole state; a call while one is running joins it. */
  loadSnapshot(): Promise<void>;
  /** Applies a `{ slices, revisions }` message from the host; older revisions are ignored. */
  applyChanges(changes: unknown): void;
  getState(): MirrorState;
  getStatus(): MirrorStatus;
  /** Calls back after every change of state or status. */
  subscribe(cb: () => void): () => void;
  /** Sends an intent; resolves once the host's answer is in the mirror. */
  dispatch(action: StoreAction): Promise<void>;
  /** Resolves once every intent sent so far has been answered, refused ones included. */
  whenIdle(): Promise<void>;
  /** Follows the host's `state` events and loads the snapshot; returns the way to stop following. */
  connect(): Unlisten;
  /**
   * Starts following and asks for the snapshot ahead of `connect`, so the state travels while
   * the page is still starting; the first `connect` takes over what this began.
   */
  preload(): void;
  /**
   * Notices the host said before any page was there to hear them (a damaged saved state found
   * at start); they come with the snapshot and wait here until the layout takes them, once.
   */
  takeNotices(): unknown[];
}

const NOT_LOADED: PersistState = { version: -1, rehydrated: false };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isRevision(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function asPersistState(value: unknown): PersistState {
  // A host that leaves the marker out still sent the whole state: the page holds it now.
  if (isRecord(value) && typeof value.version === 'number' && typeof value.rehydrated === 'boolean') {
    return { version: value.version, rehydrated: value.rehydrated };
  }
  return { version: -1, rehydrated: true };
}

export function createMirror(host: MirrorHost): Mirror {
  let state: MirrorState = { _persist: NOT_LOADED };
  let status: MirrorStatus = { phase: 'idle', error: null };
  const revisions = new Map<string, number>();
  const listeners = new Set<() => void>();
  let loading: Promise<void> | null = null;
  let queue: Promise<unknown> = Promise.resolve();
  let notices: unknown[] = [];
  let preloaded: Unlisten | null = null;

  const notify = () => {
    for (const cb of [...listeners]) cb();
  };

  /**
   * Takes each slice whose revision is newer than the one held, into a copy of the state.
   * Answers the copy, or null when nothing was newer.
   */
  const merge = (slices: Record<string, unknown>, incoming: Revisions, lenient: boolean): MirrorState | null => {
    let next: Record<string, unknown> | null = null;
    for (const [key, value] of Object.entries(slices)) {
      if (key === '_persist') continue;
      const revision = incoming[key];
      const held = revisions.get(key);
      if (!isRevision(revision)) {
        // Without a revision a change cannot be ordered against others. A snapshot's slice
        // still fills a gap, since nothing newer can be lost by it.
        if (!lenient || held !== undefined) {
          console.warn(`Ignored a change of slice "${key}" without a revision`);
          continue;
        }
      } else if (held !== undefined && revision <= held) {
        continue;
      }
      next ??= { ...state };
      next[key] = value;
      if (isRevision(revision)) revisions.set(key, revision);
    }
    return next as MirrorState | null;
  };

  /**
   * Lays each slice's changed members over the slice held, into `into` (or a copy of the state).
   * A slice held at a revision older than its base lacks what the members leave out: the
   * snapshot brings it whole.
   */
  const overlay = (
    into: MirrorState | null,
    members: Record<string, unknown>,
    incoming: Revisions,
    bases: Revisions,
  ): MirrorState | null => {
    let next = into as Record<string, unknown> | null;
    for (const [key, value] of Object.entries(members)) {
      const revision = incoming[key];
      const base = bases[key];
      const held = revisions.get(key);
      const current = (next ?? (state as Record<string, unknown>))[key];
      if (!isRevision(revision) || !isRevision(base) || !isRecord(value)) {
        console.warn(`Ignored a change of slice "${key}" without a revision or base`);
        continue;
      }
      if (held !== undefined && revision <= held) continue;
      if (held === undefined || held < base || !isRecord(current)) {
        loadSnapshot().catch(() => undefined);
        continue;
      }
      next ??= { ...state };
      next[key] = { ...current, ...value };
      revisions.set(key, revision);
    }
    return next as MirrorState | null;
  };

  const applyChanges = (changes: unknown) => {
    if (!isRecord(changes) || !isRecord(changes.slices) || !isRecord(changes.revisions)) {
      console.warn('Ignored a state change from the host that is not { slices, revisions }:', changes);
      return;
    }
    const incoming = changes.revisions as Revisions;
    let next = merge(changes.slices, incoming, false);
    if (isRecord(changes.members)) {
      next = overlay(next, changes.members, incoming, isRecord(changes.bases) ? (changes.bases as Revisions) : {});
    }
    if (next == null) return;
    state = next;
    notify();
  };

  /** Answers whether the state changed. */
  const applySnapshot = (snapshot: unknown): boolean => {
    if (!isRecord(snapshot) || !isRecord(snapshot.state) || !isRecord(snapshot.revisions)) {
      throw new Error('The host sent a state snapshot that is not { state, revisions }');
    }
    if (Array.isArray(snapshot.notices)) notices = [...notices, ...(snapshot.notices as unknown[])];
    const merged = merge(snapshot.state, snapshot.revisions as Revisions, true);
    const persist = asPersistState(snapshot.state._persist);
    const persistChanged =
      persist.version !== state._persist.version || persist.rehydrated !== state._persist.rehydrated;
    if (merged == null && !persistChanged) return false;
    state = { ...(merged ?? state), _persist: persistChanged ? persist : state._persist };
    return true;
  };

  const loadSnapshot = (): Promise<void> => {
    if (loading != null) return loading;
    if (status.phase !== 'ready') {
      status = { phase: 'loading', error: null };
      notify();
    }
    const run = (async () => {
      try {
        const changed = applySnapshot(await host.invoke(SNAPSHOT_COMMAND, {}));
        const wasReady = status.phase === 'ready';
        if (!wasReady) status = { phase: 'ready', error: null };
        if (changed || !wasReady) notify();
      } catch (error) {
        console.error('Could not load the application state from the host:', error);
        // A page that already holds the state keeps showing it; only the first load fails.
        if (status.phase !== 'ready') {
          status = { phase: 'failed', error: errorText(error) };
          notify();
        }
        throw error instanceof Error ? error : new Error(errorText(error));
      } finally {
        loading = null;
      }
    })();
    loading = run;
    return run;
  };

  return {
    loadSnapshot,
    applyChanges,
    getState: () => state,
    getStatus: () => status,
    subscribe(cb) {
      listeners.add(cb);
      return () => {
        listeners.delete(cb);
      };
    },
    dispatch(action) {
      // One at a time, in the order they were made: a served page's requests may travel on
      // several connections, and a host that received "ab" after "abc" would keep "ab".
      const sent = queue.then(() => host.invoke(DISPATCH_COMMAND, { action }));
      queue = sent.catch(() => undefined);
      return sent.then((reply) => {
        // null: the host changed nothing.
        if (reply != null) applyChanges(reply);
      });
    },
    whenIdle() {
      return queue.then(() => undefined);
    },
    takeNotices() {
      const taken = notices;
      notices = [];
      return taken;
    },
    preload() {
      if (preloaded != null || status.phase !== 'idle') return;
      preloaded = host.listen(STATE_EVENT, applyChanges);
      loadSnapshot().catch(() => undefined);
    },
    connect() {
      if (preloaded != null) {
        const unlisten = preloaded;
        preloaded = null;
        // Asked too early (a host still starting): ask again now that the page is up.
        if (status.phase === 'failed') loadSnapshot().catch(() => undefined);
        return unlisten;
      }
      // Listening first: a change made while the snapshot is on its way arrives as an event,
      // and the revisions sort out which of the two is newer.
      const unlisten = host.listen(STATE_EVENT, applyChanges);
      loadSnapshot().catch(() => undefined); // the status carries the failure
      return unlisten;
    },
  };
}

/** The page's one mirror of the host's store. */
export const appMirror: Mirror = createMirror({ invoke, listen });

export const loadSnapshot = (): Promise<void> => appMirror.loadSnapshot();
export const applyChanges = (changes: unknown): void => appMirror.applyChanges(changes);
export const getState = (): MirrorState => appMirror.getState();
export const subscribe = (cb: () => void): (() => void) => appMirror.subscribe(cb);
export const dispatch = (action: StoreAction): Promise<void> => appMirror.dispatch(action);
