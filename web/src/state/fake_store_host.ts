import { vi } from 'vitest';
import type { MirrorHost } from './mirror';
import type { AppState, SliceStates, StateChanges, StoreAction } from './types';

type Entries = SliceStates;
type EntryKey = keyof Entries;

/** An intent of a type the host does not know, as a page built against another schema could send. */
export function unknownAction(type = 'nope/nothing'): StoreAction {
  return { type } as unknown as StoreAction;
}

/** A whole state as a freshly started host sends it. */
export function sampleState(): AppState {
  return {
    request: {
      id: '5f0c6a8e-4d1b-4c53-9a57-2f8e1b0c9d11',
      method: 'GET',
      url: '',
      headers: [],
      params: [],
      pathParams: [],
      bodyType: 'none',
      body: { json: '{}', formData: [], urlencoded: [], raw: '', binaryPath: '' },
      auth: { type: 'none' },
    },
    environment: { environments: [], activeEnvironmentId: null },
    collection: { collections: [], activeCollectionId: null, activeItemId: null, favorites: [] },
    ui: {
      theme: 'light',
      sidebarCollapsed: false,
      sidebarWidth: 300,
      activeSidebarPanel: 'collections',
      editorFontSize: 14,
      responseView: 'pretty',
      requestPanelHeight: 300,
      showLineNumbers: true,
      showMinimap: false,
      wordWrap: true,
      globalRequestSettings: {
        timeout_ms: 0,
        followRedirects: false,
        maxRedirects: 10,
        autoEncodeUrl: false,
        validateSsl: true,
      },
      onboarding: { hasSeenWelcome: false, hasSeenTour: false, hasLoadedExamples: false },
    },
    history: { entries: [], maxEntries: 50 },
    responseBodyCache: {
      cacheOrder: [],
      cacheSizes: {},
      maxCachedBodies: 10,
      maxCacheBytes: 10 * 1024 * 1024,
      currentCacheBytes: 0,
      enabled: true,
    },
    favorites: { savedRequests: [], favorites: [] },
    cookieJar: { cookies: [], domains: [], enabled: true },
    recents: { items: [], maxItems: 10 },
    workspaceSync: {
      linkedWorkspace: null,
      syncInProgress: false,
      lastApplyResult: null,
      autosaveState: 'CLEAN',
      autosaveError: null,
      autosaveEnabled: true,
      lastSuccessfulSaveAt: null,
      lastSaveAttemptAt: null,
      saveVersion: 0,
    },
    workspaceIntent: {
      flowState: 'idle',
      selectedIntent: null,
      selectedPath: null,
      currentPlan: null,
      planOptions: { autosync: false, startFreshInApp: true, overwritePolicy: 'ask' },
      lastApplyResult: null,
      error: null,
      sessionBackups: [],
      isModalOpen: false,
    },
    secretRuntime: { secrets: {}, modifiedKeys: {} },
    openapi: {
      specs: [],
      activeSpecId: null,
      selectedOperationId: null,
      filters: { methods: [], tag: null, showDeprecated: true },
    },
    requestView: {
      authEffective: false,
      authorizationHeaderIgnored: false,
      apiKeyEffective: false,
      bodyAllowed: false,
      lockedBodyMode: null,
      sensitiveHeaders: [],
      pathPreview: '',
      missingPathParams: [],
      queryPreview: '',
      suggestedSaveName: 'New Request',
      missingVariables: [],
      environmentActive: false,
    },
    collectionView: { starredRequestIds: [] },
    environmentView: { environmentId: null, name: '', rows: [] },
    _persist: { version: -1, rehydrated: true },
  };
}

type Listener = (payload: unknown) => void;

/**
 * A stand-in for the host's store behind `store_snapshot` and `dispatch`: it knows the few
 * setters the screens under test send, keeps revisions like the host, and can hold its replies
 * back to show what the page does while they are on their way.
 */
export function createFakeStoreHost(initial: AppState = sampleState()) {
  let state = initial;
  const revisions: Record<string, number> = {};
  for (const key of Object.keys(initial)) if (key !== '_persist') revisions[key] = 1;
  const listeners = new Map<string, Set<Listener>>();
  const heldReplies: Array<() => void> = [];
  const heldWaiters: Array<() => void> = [];
  let holdReplies = false;
  let emitEvents = true;

  const emit = (event: string, payload: unknown) => {
    for (const cb of [...(listeners.get(event) ?? [])]) cb(payload);
  };

  /** Changes a slice as the host would, answering the `{ slices, revisions }` message. */
  const change = <K extends EntryKey>(key: K, patch: Partial<Entries[K]>): StateChanges => {
    state = { ...state, [key]: { ...state[key], ...patch } };
    revisions[key] = (revisions[key] ?? 0) + 1;
    const changes: StateChanges = { slices: { [key]: state[key] }, revisions: { [key]: revisions[key]! } };
    // Like the host, the view derived from the request travels with it, at its revision.
    if (key === 'request') {
      revisions.requestView = revisions.request!;
      changes.slices.requestView = state.requestView;
      changes.revisions.requestView = revisions.request!;
    }
    return changes;
  };

  const reducers: Record<string, (payload: unknown) => StateChanges | null> = {
    'request/setUrl': (url) => change('request', { url: String(url) }),
    'request/setMethod': (method) => change('request', { method: method as SliceStates['request']['method'] }),
    'ui/setTheme': (theme) => (theme === state.ui.theme ? null : change('ui', { theme: theme as 'light' })),
  };

  const invoke = vi.fn(async (name: string, args: Record<string, unknown>): Promise<unknown> => {
    if (name === 'store_snapshot') return { state: structuredClone(state), revisions: { ...revisions } };
    if (name !== 'dispatch') throw new Error(`Command ${name} not found`);
    const action = args.action as StoreAction;
    const reduce = reducers[action.type];
    if (reduce === undefined) throw new Error(`Unknown action ${action.type}`);
    const changes = reduce(action.payload);
    if (changes != null && emitEvents) emit('state', changes);
    if (holdReplies) {
      await new Promise<void>((resolve) => {
        heldReplies.push(resolve);
        for (const wake of heldWaiters.splice(0)) wake();
      });
    }
    return changes;
  });

  const host: MirrorHost = {
    invoke,
    listen(event, cb) {
      const set = listeners.get(event) ?? new Set();
      set.add(cb);
      listeners.set(event, set);
      return () => {
        set.delete(cb);
      };
    },
  };

  return {
    host,
    invoke,
    emit,
    /** A change the host makes by itself, announced as an event. */
    external<K extends EntryKey>(key: K, patch: Partial<Entries[K]>) {
      emit('state', change(key, patch));
    },
    state: () => state,
    holdReplies(hold: boolean) {
      holdReplies = hold;
    },
    emitEvents(on: boolean) {
      emitEvents = on;
    },
    /** Lets the oldest held reply go. */
    releaseReply() {
      heldReplies.shift()?.();
    },
    heldReplyCount: () => heldReplies.length,
    /** Resolves once the host holds a reply (at once when it holds one already). */
    replyHeld: () =>
      heldReplies.length > 0 ? Promise.resolve() : new Promise<void>((resolve) => heldWaiters.push(resolve)),
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
  };
}
