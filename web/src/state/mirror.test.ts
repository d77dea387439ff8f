import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createMirror, SNAPSHOT_COMMAND, type Mirror } from './mirror';
import { createFakeStoreHost, sampleState, unknownAction } from './fake_store_host';
import type { StateChanges } from './types';

const urlChange = (url: string, revision: number): StateChanges => ({
  slices: { request: { ...sampleState().request, url } },
  revisions: { request: revision },
});

async function loadedMirror() {
  const fake = createFakeStoreHost();
  const mirror = createMirror(fake.host);
  await mirror.loadSnapshot();
  const onChange = vi.fn();
  mirror.subscribe(onChange);
  return { fake, mirror, onChange };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('mirror revisions', () => {
  it.each([
    {
      what: 'the same change heard twice applies once',
      messages: [urlChange('http://a', 2), urlChange('http://a', 2)],
      url: 'http://a',
      notifications: 1,
    },
    {
      what: 'an older revision arriving late is ignored',
      messages: [urlChange('http://new', 5), urlChange('http://old', 4)],
      url: 'http://new',
      notifications: 1,
    },
    {
      what: 'a revision no newer than the snapshot is ignored',
      messages: [urlChange('http://stale', 1)],
      url: '',
      notifications: 0,
    },
  ])('$what', async ({ messages, url, notifications }) => {
    const { mirror, onChange } = await loadedMirror();
    for (const message of messages) mirror.applyChanges(message);
    expect(mirror.getState().request?.url).toBe(url);
    expect(onChange).toHaveBeenCalledTimes(notifications);
  });

  it('replaces only the newer slices of a message and keeps the others by identity', async () => {
    const { mirror } = await loadedMirror();
    const before = mirror.getState();
    mirror.applyChanges({
      slices: { ui: { ...before.ui!, theme: 'dark' }, request: { ...before.request!, url: 'http://ignored' } },
      revisions: { ui: 2, request: 1 },
    });
    const after = mirror.getState();
    expect(after).not.toBe(before);
    expect(after.ui?.theme).toBe('dark');
    expect(after.request).toBe(before.request);
    expect(after.collection).toBe(before.collection);
  });

  it.each([
    { what: 'not an object', message: 'state' },
    { what: 'without revisions', message: { slices: { request: {} } } },
    { what: 'a slice without a revision', message: { slices: { request: {} }, revisions: {} } },
    { what: 'a revision that is not a number', message: { slices: { request: {} }, revisions: { request: '9' } } },
  ])('ignores a message $what', async ({ message }) => {
    const { mirror, onChange } = await loadedMirror();
    const before = mirror.getState();
    mirror.applyChanges(message);
    expect(mirror.getState()).toBe(before);
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe('mirror members', () => {
  // The fake host's snapshot holds every slice at revision 1.
  const selection = (activeItemId: string, revision: number, base: number): StateChanges => ({
    slices: {},
    members: { collection: { activeCollectionId: 'c1', activeItemId, favorites: [] } },
    bases: { collection: base },
    revisions: { collection: revision },
  });

  it('lays the members over the slice held and keeps its collections by identity', async () => {
    const { mirror, onChange } = await loadedMirror();
    const before = mirror.getState().collection!;
    mirror.applyChanges(selection('r1', 2, 1));
    mirror.applyChanges(selection('stale', 2, 1));
    const after = mirror.getState().collection!;
    expect(after.activeItemId).toBe('r1');
    expect(after.collections).toBe(before.collections);
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it('asks for the snapshot instead when it holds the slice older than the base', async () => {
    const { fake, mirror, onChange } = await loadedMirror();
    const before = mirror.getState().collection!;
    fake.invoke.mockClear();
    mirror.applyChanges(selection('r1', 4, 3));
    expect(mirror.getState().collection).toBe(before);
    expect(onChange).not.toHaveBeenCalled();
    expect(fake.invoke.mock.calls.map(([name]) => name)).toEqual([SNAPSHOT_COMMAND]);
  });
});

describe('mirror snapshot', () => {
  it('is not rehydrated and holds no slices until the snapshot arrives', async () => {
    const mirror = createMirror(createFakeStoreHost().host);
    expect(mirror.getState()).toEqual({ _persist: { version: -1, rehydrated: false } });
    expect(mirror.getStatus().phase).toBe('idle');

    const load = mirror.loadSnapshot();
    expect(mirror.getStatus().phase).toBe('loading');
    await load;
    expect(mirror.getStatus()).toEqual({ phase: 'ready', error: null });
    expect(mirror.getState()).toEqual(sampleState());
  });

  it('asks for the snapshot once when preloaded, and the first connect takes over the listener', async () => {
    const fake = createFakeStoreHost();
    const mirror = createMirror(fake.host);
    mirror.preload();
    mirror.preload();
    const stop = mirror.connect();
    await vi.waitFor(() => expect(mirror.getStatus().phase).toBe('ready'));
    expect(fake.invoke.mock.calls.filter(([name]) => name === SNAPSHOT_COMMAND)).toHaveLength(1);
    expect(fake.listenerCount('state')).toBe(1);

    fake.emit('state', urlChange('http://after-load', 5));
    expect(mirror.getState().request?.url).toBe('http://after-load');
    stop();
    expect(fake.listenerCount('state')).toBe(0);
  });

  it('asks again on connect when the preloaded snapshot failed', async () => {
    const fake = createFakeStoreHost();
    fake.invoke.mockImplementationOnce(() => Promise.reject(new Error('host still starting')));
    const mirror = createMirror(fake.host);
    mirror.preload();
    await vi.waitFor(() => expect(mirror.getStatus().phase).toBe('failed'));
    mirror.connect();
    await vi.waitFor(() => expect(mirror.getStatus().phase).toBe('ready'));
  });

  it('keeps a change heard by event while the snapshot was on its way when it is newer', async () => {
    const fake = createFakeStoreHost();
    let answer: (value: unknown) => void = () => undefined;
    fake.invoke.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const mirror = createMirror(fake.host);
    const stop = mirror.connect();

    // The host answered the snapshot at revision 1, then changed the url and said so at once.
    const snapshot = { state: sampleState(), revisions: { request: 1, ui: 1 } };
    fake.emit('state', urlChange('http://during-load', 2));
    answer(snapshot);
    await vi.waitFor(() => expect(mirror.getStatus().phase).toBe('ready'));

    expect(mirror.getState().request?.url).toBe('http://during-load');
    expect(mirror.getState().ui?.theme).toBe('light');
    expect(mirror.getState()._persist.rehydrated).toBe(true);
    stop();
    expect(fake.listenerCount('state')).toBe(0);
  });

  it('joins a load already running and reports a failure with the host error text', async () => {
    const fake = createFakeStoreHost();
    fake.invoke.mockRejectedValueOnce(new Error('Command store_snapshot not found'));
    const mirror = createMirror(fake.host);

    const first = mirror.loadSnapshot();
    const second = mirror.loadSnapshot();
    await expect(first).rejects.toThrow('Command store_snapshot not found');
    await expect(second).rejects.toThrow('Command store_snapshot not found');
    expect(fake.invoke).toHaveBeenCalledTimes(1);
    expect(mirror.getStatus()).toEqual({ phase: 'failed', error: 'Command store_snapshot not found' });
    expect(mirror.getState()._persist.rehydrated).toBe(false);

    await mirror.loadSnapshot();
    expect(mirror.getStatus().phase).toBe('ready');
  });

  it('holds the notices that came with the snapshot until they are taken, once', async () => {
    const fake = createFakeStoreHost();
    const notice = { level: 'warning', message: 'The saved state could not be read' };
    fake.invoke.mockResolvedValueOnce({ state: sampleState(), revisions: {}, notices: [notice] });
    const mirror = createMirror(fake.host);
    await mirror.loadSnapshot();
    expect(mirror.takeNotices()).toEqual([notice]);
    expect(mirror.takeNotices()).toEqual([]);
  });

  it('rejects a snapshot that is not { state, revisions }', async () => {
    const fake = createFakeStoreHost();
    fake.invoke.mockResolvedValueOnce(sampleState());
    const mirror = createMirror(fake.host);
    await expect(mirror.loadSnapshot()).rejects.toThrow(/not \{ state, revisions \}/);
    expect(mirror.getStatus().phase).toBe('failed');
  });
});

describe('mirror dispatch', () => {
  it('sends the action and holds the reply by the time it resolves', async () => {
    const { fake, mirror, onChange } = await loadedMirror();
    fake.emitEvents(false);
    await mirror.dispatch({ type: 'request/setUrl', payload: 'http://127.0.0.1:9/x' });
    expect(fake.invoke).toHaveBeenLastCalledWith('dispatch', {
      action: { type: 'request/setUrl', payload: 'http://127.0.0.1:9/x' },
    });
    expect(mirror.getState().request?.url).toBe('http://127.0.0.1:9/x');
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it('changes nothing when the host answers null', async () => {
    const { mirror, onChange } = await loadedMirror();
    const before = mirror.getState();
    await mirror.dispatch({ type: 'ui/setTheme', payload: 'light' });
    expect(mirror.getState()).toBe(before);
    expect(onChange).not.toHaveBeenCalled();
  });

  it('rejects with the host error text and leaves the state alone', async () => {
    const { mirror } = await loadedMirror();
    const before = mirror.getState();
    await expect(mirror.dispatch(unknownAction())).rejects.toThrow('Unknown action nope/nothing');
    expect(mirror.getState()).toBe(before);
  });

  it('sends intents one at a time in the order they were made, past a refused one', async () => {
    const { fake, mirror } = await loadedMirror();
    fake.holdReplies(true);
    fake.emitEvents(false);
    const sent = ['http://a', 'http://ab', 'http://abc'].map((url) =>
      mirror.dispatch({ type: 'request/setUrl', payload: url }),
    );
    const refused = mirror.dispatch(unknownAction());
    const last = mirror.dispatch({ type: 'request/setMethod', payload: 'POST' });

    const dispatched = () => fake.invoke.mock.calls.filter(([name]) => name === 'dispatch').length;
    await vi.waitFor(() => expect(fake.heldReplyCount()).toBe(1));
    expect(dispatched()).toBe(1);
    for (let i = 0; i < 2; i += 1) {
      fake.releaseReply();
      await vi.waitFor(() => expect(fake.heldReplyCount()).toBe(1));
    }
    fake.releaseReply();
    await expect(refused).rejects.toThrow('Unknown action nope/nothing');
    await vi.waitFor(() => expect(fake.heldReplyCount()).toBe(1));
    fake.releaseReply();
    await Promise.all([...sent, last]);

    expect(fake.state().request.url).toBe('http://abc');
    expect(mirror.getState().request).toMatchObject({ url: 'http://abc', method: 'POST' });
  });

  it('is idle only once every intent sent before has been answered, refused ones included', async () => {
    const { fake, mirror } = await loadedMirror();
    await mirror.whenIdle();
    fake.holdReplies(true);
    const edit = mirror.dispatch({ type: 'request/setUrl', payload: 'http://a.test' });
    const refused = mirror.dispatch(unknownAction()).catch(() => 'refused');
    let idle = false;
    const waiting = mirror.whenIdle().then(() => (idle = true));
    await vi.waitFor(() => expect(fake.heldReplyCount()).toBe(1));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(idle).toBe(false);
    fake.releaseReply();
    await waiting;
    await expect(edit).resolves.toBeUndefined();
    await expect(refused).resolves.toBe('refused');
    expect(mirror.getState().request?.url).toBe('http://a.test');
  });

  it('applies a change heard by event and by reply once, whichever comes first', async () => {
    const orders: Array<(mirror: Mirror, fake: ReturnType<typeof createFakeStoreHost>) => Promise<void>> = [
      // The event comes while the reply is held back.
      async (mirror, fake) => {
        fake.holdReplies(true);
        const sent = mirror.dispatch({ type: 'request/setUrl', payload: 'http://x' });
        await vi.waitFor(() => expect(fake.heldReplyCount()).toBe(1));
        fake.releaseReply();
        await sent;
      },
      // The reply comes first; the event repeats it afterwards.
      async (mirror, fake) => {
        fake.emitEvents(false);
        await mirror.dispatch({ type: 'request/setUrl', payload: 'http://x' });
        fake.emit('state', { slices: { request: fake.state().request }, revisions: { request: 2 } });
      },
    ];
    for (const run of orders) {
      const { fake, mirror, onChange } = await loadedMirror();
      mirror.connect();
      await run(mirror, fake);
      expect(mirror.getState().request?.url).toBe('http://x');
      expect(onChange).toHaveBeenCalledTimes(1);
    }
  });
});
