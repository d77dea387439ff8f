import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { listen, resetEventsForTests } from './events';
import { TOKEN_STORAGE_KEY } from './session_token';
import { installFakeIpc, removeFakeIpc } from '../test/fake_host';

class FakeEventSource extends EventTarget {
  static instances: FakeEventSource[] = [];
  closed = false;
  constructor(readonly url: string) {
    super();
    FakeEventSource.instances.push(this);
  }
  close() {
    this.closed = true;
  }
  fire(event: string, data: string) {
    this.dispatchEvent(new MessageEvent(event, { data }));
  }
}

beforeEach(() => {
  resetEventsForTests();
  removeFakeIpc();
  FakeEventSource.instances = [];
  vi.stubGlobal('EventSource', FakeEventSource);
  sessionStorage.setItem(TOKEN_STORAGE_KEY, 'tok/en');
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => removeFakeIpc());

describe('host events', () => {
  it('uses the desktop bridge when present and stops delivering after unlisten', () => {
    const host = installFakeIpc();
    const cb = vi.fn();
    const unlisten = listen('state', cb);
    host.emit('state', { a: 1 });
    unlisten();
    host.emit('state', { a: 2 });
    expect(cb.mock.calls).toEqual([[{ a: 1 }]]);
    expect(host.listenerCount('state')).toBe(0);
    expect(FakeEventSource.instances).toHaveLength(0);
  });

  it('shares one token-carrying stream in a served page and closes it with the last listener', () => {
    const onState = vi.fn();
    const onNotice = vi.fn();
    const offState = listen('state', onState);
    const offNotice = listen('notice', onNotice);

    expect(FakeEventSource.instances).toHaveLength(1);
    const source = FakeEventSource.instances[0]!;
    expect(source.url).toBe('/api/events?token=tok%2Fen');

    source.fire('state', '{"slice":"ui"}');
    source.fire('notice', 'not json');
    expect(onState).toHaveBeenCalledWith({ slice: 'ui' });
    expect(onNotice).not.toHaveBeenCalled();

    offState();
    offState();
    expect(source.closed).toBe(false);
    offNotice();
    expect(source.closed).toBe(true);
  });
});
